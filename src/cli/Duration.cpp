/*
 * Turns a duration argument into nanoseconds. A trailing unit letter is taken off and sets the
 * nanoseconds per unit, then the digits on both sides of a point are checked. The whole part is
 * built with an overflow check, and each decimal is added at a finer scale.
 */
#include "cli/Duration.h"

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view Text, std::string* Problem) {
    using namespace std::chrono;
    const auto Fail = [&](const char* Why) -> std::optional<nanoseconds> {
        if (Problem)
            *Problem = Why;
        return std::nullopt;
    };
    const char* const Forms =
        "use seconds (90 or 90s), minutes (15m), hours (2h) or days (1d), more than 0";
    uint64_t Unit = 1'000'000'000; // seconds
    if (!Text.empty()) {
        // Any other last character stays in the text, so a bare number counts as seconds and an
        // unknown letter fails the digit check below.
        switch (Text.back()) {
        case 's':
            Text.remove_suffix(1);
            break;
        case 'm':
            Unit *= 60;
            Text.remove_suffix(1);
            break;
        case 'h':
            Unit *= 3600;
            Text.remove_suffix(1);
            break;
        case 'd':
            Unit *= 86400;
            Text.remove_suffix(1);
            break;
        }
    }
    const size_t Point = Text.find('.');
    const std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    // Refuses "", a lone unit such as "s", "." and "5."; ".5" passes, with an empty whole part.
    if ((Whole.empty() && Fraction.empty()) ||
        (Point != std::string_view::npos && Fraction.empty()))
        return Fail(Forms);
    for (const std::string_view Part : {Whole, Fraction})
        for (const char C : Part)
            if (C < '0' || C > '9')
                return Fail(Forms);
    // Nanoseconds are the finest a duration can tell: a tenth digit would be silently dropped.
    if (Fraction.size() > 9)
        return Fail("too many decimals: at most 9, down to the nanosecond");
    // Nanoseconds in a signed 64-bit count reach about 292 years; a fraction added below stays
    // under one more unit, so a whole part within this limit cannot overflow.
    constexpr uint64_t Limit = MaxDurationHours * 3600 * 1'000'000'000;
    uint64_t Nanoseconds = 0;
    for (const char C : Whole) {
        const uint64_t Digit = static_cast<uint64_t>(C - '0') * Unit;
        if (Nanoseconds > (Limit - Digit) / 10)
            return Fail("too long: at most 2500000h (about 285 years)");
        Nanoseconds = Nanoseconds * 10 + Digit;
    }
    uint64_t Scale = Unit;
    // Each decimal is worth a tenth of the one before: "1.5h" is 3600000000000 for the 1 plus 5 ×
    // 360000000000, together 5400000000000.
    for (const char C : Fraction) {
        Scale /= 10;
        Nanoseconds += static_cast<uint64_t>(C - '0') * Scale;
    }
    // "0", "0s" and "0.0m" all end here.
    if (Nanoseconds == 0)
        return Fail(Forms);
    return nanoseconds(static_cast<int64_t>(Nanoseconds));
}
