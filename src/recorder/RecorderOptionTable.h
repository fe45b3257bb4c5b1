#pragma once

// questrovia-record's options: each one's names, whether it takes a value, and what it sets.

#include "cli/OptionTable.h"
#include "recorder/RecorderOptions.h"

// The table whose options set Options; it refers to Options, which must outlive it.
TOptionTable RecorderOptionTable(TRecorderOptions& Options);
