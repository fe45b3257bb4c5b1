#pragma once

// The name a program goes by in its messages and its usage text, from the path it was started
// as: the file name alone, and on Windows without ".exe" (in any case), as users type it.

#include <string>

std::string ProgramNameFrom(const std::string& StartedAs);
