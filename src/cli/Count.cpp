/*
 * Reads a decimal count digit by digit, refusing it once another digit would take it past Max.
 */
#include "cli/Count.h"

std::optional<uint64_t> ParseCount(const std::string& Text, uint64_t Max) {
    if (Text.empty() || Text.size() > 20)
        return std::nullopt;
    uint64_t Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        const uint64_t Digit = static_cast<uint64_t>(C - '0');
        // With Max 255, "256" stops here: 25 is more than (255 - 6) / 10 = 24.
        if (Value > (Max - Digit) / 10)
            return std::nullopt;
        Value = Value * 10 + Digit;
    }
    return Value;
}
