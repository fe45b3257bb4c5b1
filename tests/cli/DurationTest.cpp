/*
 * Checks which duration texts ParseDuration accepts and the exact nanoseconds it gives for each.
 */
#include "cli/Duration.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ParseDuration, ReadsSecondsMinutesAndHours) {
    // A bare number is seconds, and s, m, h and d are suffixes; zero, signs, spaces, exponents,
    // ms, anything finer than a nanosecond and 2600000 hours give nothing.
    const struct {
        const char* Text;
        std::optional<std::chrono::nanoseconds> Expected;
    } Cases[] = {
        {"90", 90s},
        {"90s", 90s},
        {"15m", 15min},
        {"2h", 2h},
        {"1.5h", 90min},
        {"0.25", 250ms},
        {".5s", 500ms},
        {"0.000000001", 1ns},
        {"0", {}},
        {"0.0s", {}},
        {"", {}},
        {"s", {}},
        {"1.", {}},
        {"1.2.3", {}},
        {"-5", {}},
        {"+5", {}},
        {" 5", {}},
        {"5 s", {}},
        {"5ms", {}},
        {"1e3", {}},
        {"0.0000000001", {}},
        {"2500000h", 2500000h},
        {"2d", 48h},
        {"2600000h", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseDuration(Case.Text), Case.Expected) << Case.Text;
}

} // namespace
