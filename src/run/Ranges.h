#pragma once

// The eight input ranges by their range code (the item index of a range group): the names the
// window's groups show and the recorder accepts.

#include <array>
#include <cstdint>

inline constexpr std::array<const char*, 8> RangeNames = {
    "0-10V", "\u00B110V", "0-5V", "\u00B15V", "0-2V", "\u00B12V", "0-1V", "\u00B11V",
};

// The range that a new user sees and that a missing setting stands for: ±10V.
inline constexpr int DefaultRangeIndex = 1;
