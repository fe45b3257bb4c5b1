/*
 * Parses sizes with an optional binary suffix, and shows byte counts in the largest fitting binary
 * unit with one decimal.
 */
#include "cli/Size.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

std::optional<uint64_t> ParseSize(std::string_view Text, std::string* Problem) {
    const auto Fail = [&](const char* Why) -> std::optional<uint64_t> {
        if (Problem)
            *Problem = Why;
        return std::nullopt;
    };
    const char* const Forms = "use bytes (4096) or K, M, G, T (512K, 100M, 2G)";
    uint64_t Unit = 1;
    if (!Text.empty()) {
        const size_t Shift = std::string_view("KMGT").find(Text.back());
        if (Shift != std::string_view::npos) {
            // The suffix's place in "KMGT" gives the power: K is 2^10, T is 2^40.
            Unit = uint64_t(1) << (10 * (Shift + 1));
            Text.remove_suffix(1);
        }
    }
    const size_t Point = Text.find('.');
    const std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    // A fraction needs a unit and digits on both sides: "1.5" and ".5K" are refused, "1.5K" is
    // not.
    if (Whole.empty() || (Point != std::string_view::npos && (Fraction.empty() || Unit == 1)))
        return Fail(Forms);
    for (const std::string_view Part : {Whole, Fraction})
        for (const char C : Part)
            if (C < '0' || C > '9')
                return Fail(Forms);
    // 2^62 bytes is the 4096P of the message.
    constexpr uint64_t Limit = uint64_t(1) << 62;
    uint64_t Bytes = 0;
    for (const char C : Whole) {
        const uint64_t Digit = static_cast<uint64_t>(C - '0') * Unit;
        if (Bytes > (Limit - Digit) / 10)
            return Fail("too large: at most 4096P");
        Bytes = Bytes * 10 + Digit;
    }
    // The fraction in whole bytes, rounded down: 1.5K is 1536.
    if (Fraction.size() > 9)
        return Fail("too many decimals: at most 9");
    long double Part = 0, Scale = 1;
    for (const char C : Fraction) {
        Scale /= 10;
        Part += (C - '0') * Scale;
    }
    // For "1.5K" Part is 0.5 and adds 512 to the 1024 of the whole part: 1536.
    Bytes += static_cast<uint64_t>(Part * static_cast<long double>(Unit));
    return Bytes;
}

std::string SizeText(uint64_t Bytes, char DecimalSeparator) {
    if (Bytes < 1024)
        return std::to_string(Bytes) + " B";
    const char* Units[] = {"KiB", "MiB", "GiB", "TiB"};
    double Value = double(Bytes) / 1024;
    size_t Unit = 0;
    // Divides until the value is under 1024 or the unit is TiB, so larger sizes stay in TiB: 2^50
    // bytes shows "1024.0 TiB".
    while (Value >= 1024 && Unit + 1 < std::size(Units)) {
        Value /= 1024;
        ++Unit;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f %s", Value, Units[Unit]);
    std::string Result = Text;
    // Only the point from "%.1f" is replaced: 2306867 bytes reads "2.2 MiB", or "2,2 MiB" with a
    // comma.
    std::replace(Result.begin(), Result.end(), '.', DecimalSeparator);
    return Result;
}
