#pragma once

// Counts on a command line: a device index, a number of scans or of parts.

#include <cstdint>
#include <optional>
#include <string>

// A whole decimal number with no sign, no spaces and no more than Max; nothing for anything else.
std::optional<uint64_t> ParseCount(const std::string& Text, uint64_t Max);
