#pragma once

// Sizes in bytes, as a command line gives them and as a program shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "4096", "512K", "100M", "2G", "1T" (powers of 1024, with a fraction after a point if wanted:
// "1.5G"); nothing for anything else or beyond 2^62, and then what is wrong in Problem.
std::optional<uint64_t> ParseSize(std::string_view Text, std::string* Problem = nullptr);

// A number of bytes as a person reads it: "512 B", "2.2 MiB", with DecimalSeparator for the point.
std::string SizeText(uint64_t Bytes, char DecimalSeparator);
