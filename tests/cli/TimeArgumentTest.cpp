/*
 * Checks ParseTimeArgument, which turns seconds, h/m/s parts in that order, or an "@" raw stamp
 * into microseconds. It also checks ResolveTime, which places a parsed time against the first
 * row's time. Parsing refuses repeated or reordered units, spaces, signs, bare dots, precision
 * finer than a microsecond, overflow, and raw stamps that do not fit 32 bits.
 */
#include "cli/TimeArgument.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* Text;
    std::optional<uint64_t> Microseconds;
    // Raw defaults to false, so only the "@" rows set it, and it is checked only when parsing
    // succeeds.
    bool Raw = false;
};

TEST(TimeArgument, SecondsMinutesHoursAndRawStamps) {
    const TCase Cases[] = {
        {"90", 90'000'000},
        {"1.5", 1'500'000},
        {"0", 0},
        {"90s", 90'000'000},
        {"2m30s", 150'000'000},
        {"1h", 3'600'000'000},
        {"1h2m3.5s", 3'723'500'000},
        {"0.000001", 1},
        {"1.5m", 90'000'000},
        {"@1484000", 1'484'000, true},
        {"@0", 0, true},
        {"@4294967295", 4'294'967'295, true},
        {"@4294967296", std::nullopt},
        {"@-1", std::nullopt},
        {"@", std::nullopt},
        {"0.0000001", std::nullopt}, // finer than a µs
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"30s2m", std::nullopt}, // units out of order
        {"1m1m", std::nullopt},
        {"1x", std::nullopt},
        {"h", std::nullopt},
        {"1 s", std::nullopt},
        {"99999999999999h", std::nullopt},
    };
    for (const TCase& Case : Cases) {
        const std::optional<TTimeArgument> Time = ParseTimeArgument(Case.Text);
        // ASSERT ends the test at the first case whose success differs, since *Case.Microseconds
        // below would otherwise read an empty optional.
        ASSERT_EQ(Time.has_value(), Case.Microseconds.has_value()) << Case.Text;
        if (Time) {
            EXPECT_EQ(Time->Microseconds, *Case.Microseconds) << Case.Text;
            EXPECT_EQ(Time->Raw, Case.Raw) << Case.Text;
        }
    }
}

TEST(TimeArgument, RawStampsAreFoundAfterTheFirstRowAcrossTheWrap) {
    // The first row at @4294966296: @1000 is 2000 µs later, past the wrap.
    const int64_t First = 4294966296;
    // The expected 4294968296 is 2^32 + 1000: a raw stamp below the first row's low 32 bits is
    // taken as one wrap later.
    EXPECT_EQ(ResolveTime({true, 1000}, First), First + 2000);
    EXPECT_EQ(ResolveTime({true, 4294966296u}, First), First);
    EXPECT_EQ(ResolveTime({false, 2'000'000}, First), First + 2'000'000);
}

} // namespace
