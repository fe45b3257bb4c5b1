/*
 * Parses time arguments for a log into microseconds: a raw 32-bit stamp after "@", or a duration
 * that Amount builds up from its unit parts. Either kind is then resolved against the time of the
 * first row.
 */
#include "cli/TimeArgument.h"

#include <charconv>

namespace {

// Up to this many µs (about 31.7 years); more is no time within a log.
constexpr uint64_t MaxMicroseconds = uint64_t{1} << 50;

// "12" or "1.5" as µs times Unit (in µs); nothing when it is not that or too large.
std::optional<uint64_t> Amount(std::string_view Text, uint64_t Unit) {
    const size_t Point = Text.find('.');
    const std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    if (Whole.empty() || (Point != std::string_view::npos && Fraction.empty()))
        return std::nullopt;
    uint64_t Value = 0;
    for (const char C : Whole) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + static_cast<uint64_t>(C - '0');
        // Checked after each digit, so the product stays well below 2^64 before a value is
        // refused.
        if (Value * Unit > MaxMicroseconds)
            return std::nullopt;
    }
    Value *= Unit;
    uint64_t Scale = Unit;
    for (const char C : Fraction) {
        // A digit is refused once Scale has no tenth in whole µs: seconds take 6 decimals, minutes
        // 7 (the last worth 6 µs), hours 8.
        if (C < '0' || C > '9' || Scale % 10 != 0)
            return std::nullopt; // finer than a µs
        Scale /= 10;
        Value += static_cast<uint64_t>(C - '0') * Scale;
    }
    return Value;
}

} // namespace

std::optional<TTimeArgument> ParseTimeArgument(std::string_view Text) {
    TTimeArgument Argument;
    if (Text.starts_with('@')) {
        Text.remove_prefix(1);
        uint32_t Stamp = 0;
        if (Text.empty() || Text.front() < '0' || Text.front() > '9')
            return std::nullopt;
        const std::from_chars_result Result =
            std::from_chars(Text.data(), Text.data() + Text.size(), Stamp);
        // The digits must fill the text and fit in 32 bits: "@4294967296" and "@12x" are refused.
        if (Result.ec != std::errc() || Result.ptr != Text.data() + Text.size())
            return std::nullopt;
        Argument.Raw = true;
        Argument.Microseconds = Stamp;
        return Argument;
    }
    if (Text.empty())
        return std::nullopt;
    // A bare number is seconds; otherwise hours, minutes and seconds in that order, each once.
    if (Text.find_first_of("hms") == std::string_view::npos) {
        const std::optional<uint64_t> Value = Amount(Text, 1'000'000);
        if (!Value)
            return std::nullopt;
        Argument.Microseconds = *Value;
        return Argument;
    }
    const struct {
        char Unit;
        uint64_t Microseconds;
    } Units[] = {{'h', 3'600'000'000}, {'m', 60'000'000}, {'s', 1'000'000}};
    size_t Next = 0;
    while (!Text.empty()) {
        const size_t End = Text.find_first_of("hms");
        // Text left without a unit letter, as in "1h30", is refused.
        if (End == std::string_view::npos)
            return std::nullopt;
        // Next only moves forward, so units come in h, m, s order and each at most once: "1m2h"
        // and "1h1h" are refused.
        while (Next < 3 && Units[Next].Unit != Text[End])
            ++Next;
        if (Next == 3)
            return std::nullopt;
        // "1h2m3.5s" adds 3600000000, 120000000 and 3500000: 3723500000 µs.
        const std::optional<uint64_t> Value = Amount(Text.substr(0, End), Units[Next].Microseconds);
        if (!Value || Argument.Microseconds + *Value > MaxMicroseconds)
            return std::nullopt;
        Argument.Microseconds += *Value;
        ++Next;
        Text.remove_prefix(End + 1);
    }
    return Argument;
}

int64_t ResolveTime(const TTimeArgument& Argument, int64_t FirstTime) {
    if (!Argument.Raw)
        return FirstTime + static_cast<int64_t>(Argument.Microseconds);
    // The stamp's distance ahead of FirstTime's low 32 bits, modulo 2^32: FirstTime 4294967000 and
    // stamp 100 give Ahead 396, so the result is 4294967396, whose low 32 bits are 100.
    const uint32_t Ahead =
        static_cast<uint32_t>(Argument.Microseconds) - static_cast<uint32_t>(FirstTime);
    return FirstTime + Ahead;
}
