#pragma once

// The eight input ranges by their range code (the item index of a range group): the names the
// window's groups show and the recorder accepts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::array<const char*, 8> RangeNames = {
    "0-10V", "\u00B110V", "0-5V", "\u00B15V", "0-2V", "\u00B12V", "0-1V", "\u00B11V",
};

// The range that a new user sees and that a missing setting stands for: ±10V.
inline constexpr int DefaultRangeIndex = 1;

// The range code a user typed: one of RangeNames, with "+-" (or the Latin-1 byte 0xB1, from a
// terminal that is not UTF-8) for "±" and "v" for "V" accepted as well, or the code itself, "0"
// to "7". Nothing for anything else.
std::optional<int> ParseRange(std::string_view Text);
