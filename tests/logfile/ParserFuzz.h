#pragma once

#include <cstddef>
#include <cstdint>

// Feeds Data to the log reader every way it can be read; aborts on any disagreement.
void FuzzLogReader(const uint8_t* Data, size_t Size);
