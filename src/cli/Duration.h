#pragma once

// Durations on a command line: how long to record, how often to split, sync or publish.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The longest duration a nanosecond count can hold with room to spare: 2,500,000 hours.
inline constexpr uint64_t MaxDurationHours = 2'500'000;

// "90" or "90s" seconds, "15m" minutes, "2h" hours, "1d" days, with a fraction after a point if
// wanted ("1.5h", at most 9 decimals); more than zero and at most MaxDurationHours. Nothing for
// anything else, and then what is wrong in Problem when given.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view Text,
                                                      std::string* Problem = nullptr);
