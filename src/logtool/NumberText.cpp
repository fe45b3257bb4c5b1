/*
 * Turns numbers into text that does not depend on the locale: doubles through std::to_chars,
 * microsecond counts as seconds, and time stamps with an "@" in front.
 */
#include "logtool/NumberText.h"

#include <charconv>
#include <cmath>

std::string Number(double Value, int Digits) {
    if (std::isnan(Value))
        return "nan";
    if (std::isinf(Value))
        return Value < 0 ? "-inf" : "inf";
    char Buffer[64];
    const std::to_chars_result Result =
        std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, Digits);
    return std::string(Buffer, Result.ptr);
}

std::string Seconds(int64_t Microseconds) {
    const bool Negative = Microseconds < 0;
    // The magnitude is negated as unsigned, so the most negative int64_t does not overflow.
    const uint64_t Magnitude =
        Negative ? 0 - static_cast<uint64_t>(Microseconds) : static_cast<uint64_t>(Microseconds);
    std::string Text = (Negative ? "-" : "") + std::to_string(Magnitude / 1'000'000);
    uint64_t Fraction = Magnitude % 1'000'000;
    if (Fraction != 0) {
        std::string Digits = std::to_string(Fraction);
        // Pads to six digits, then drops trailing zeros: -500000 µs gives "-0", then "500000",
        // then "5", so "-0.5 s".
        Digits.insert(0, 6 - Digits.size(), '0');
        while (Digits.back() == '0')
            Digits.pop_back();
        Text += "." + Digits;
    }
    return Text + " s";
}

std::string Stamp(uint32_t TimeStamp) {
    return "@" + std::to_string(TimeStamp);
}
