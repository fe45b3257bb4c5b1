// The trace's clock: chart time from device ticks, breaks where the time jumps, the ring.

#include "chartmodel/ChartTrace.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double Period = 32000;

TScanRecord Scan(double Ticks, double Volts0 = 0, double Volts1 = 0) {
    return {Volts0, Volts1, Ticks};
}

struct THeld {
    int64_t Time;
    bool Break;
    float Volts0;
    bool operator==(const THeld&) const = default;
};

std::vector<THeld> Held(const TChartTrace& Trace) {
    std::vector<THeld> Result;
    for (size_t I = 0; I < Trace.Size(); ++I)
        Result.push_back({Trace.Time(I), Trace.BreakBefore(I), Trace.Volts(0, I)});
    return Result;
}

struct TClockCase {
    std::string Name;
    std::vector<double> Ticks; // Volts0 of scan i is i
    std::vector<THeld> Expected;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t P = 32000;
// Past 2^32 µs, where the CSV's microseconds wrap: the device's ticks go on.
constexpr double Wrap = 4294967296.0 * 32;

class ChartTraceClock : public testing::TestWithParam<TClockCase> {};

TEST_P(ChartTraceClock, CountsDeviceTicksFromTheFirstScanAndBreaksWhereTheTimeJumps) {
    TChartTrace Trace(100);
    std::vector<TScanRecord> Scans;
    for (size_t I = 0; I < GetParam().Ticks.size(); ++I)
        Scans.push_back(Scan(GetParam().Ticks[I], static_cast<double>(I)));
    Trace.Append(Scans);
    EXPECT_EQ(Held(Trace), GetParam().Expected);
    EXPECT_EQ(Trace.Appended(), Scans.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartTraceClock,
    testing::Values(
        TClockCase{"Regular",
                   {5 * Period, 6 * Period, 7 * Period, 8 * Period},
                   {{0, true, 0}, {P, false, 1}, {2 * P, false, 2}, {3 * P, false, 3}}},
        TClockCase{"AcrossTheMicrosecondWrap",
                   {Wrap - Period, Wrap, Wrap + Period},
                   {{0, true, 0}, {P, false, 1}, {2 * P, false, 2}}},
        // One lost scan is already a jump.
        TClockCase{"LostScans",
                   {0, Period, 2 * Period, 4 * Period, 5 * Period, 50 * Period},
                   {{0, true, 0},
                    {P, false, 1},
                    {2 * P, false, 2},
                    {4 * P, true, 3},
                    {5 * P, false, 4},
                    {50 * P, true, 5}}},
        // Time keeps its order: one period on, after a break.
        TClockCase{
            "ClockRunsBackwards",
            {0, Period, 2 * Period, Period / 2, Period * 1.5},
            {{0, true, 0}, {P, false, 1}, {2 * P, false, 2}, {3 * P, true, 3}, {4 * P, false, 4}}},
        TClockCase{
            "TicksThatCannotBePlaced",
            {0, Period, NaN, 3 * Period, std::numeric_limits<double>::infinity(), 1e30, 5 * Period,
             6 * Period},
            {{0, true, 0}, {P, false, 1}, {3 * P, true, 3}, {5 * P, true, 6}, {6 * P, false, 7}}}),
    [](const auto& Info) { return Info.param.Name; });

TEST(ChartTrace, TheRingKeepsTheNewestScansAndFindsTimesAcrossItsEnd) {
    TChartTrace Trace(10);
    EXPECT_TRUE(Trace.Empty());
    EXPECT_EQ(Trace.LowerBound(0), 0u);
    for (int I = 0; I < 25; ++I) {
        const TScanRecord One = Scan(I * Period, I, -I);
        Trace.Append(std::span(&One, 1));
    }
    ASSERT_EQ(Trace.Size(), 10u);
    EXPECT_EQ(Trace.Appended(), 25u);
    for (size_t I = 0; I < 10; ++I) {
        EXPECT_EQ(Trace.Time(I), static_cast<int64_t>(15 + I) * P);
        EXPECT_EQ(Trace.Volts(0, I), 15 + I);
        EXPECT_EQ(Trace.Volts(1, I), -(15.0f + I));
    }
    EXPECT_EQ(Trace.NewestTime(), 24 * P);
    EXPECT_EQ(Trace.Newest().Volts0, 24);
    EXPECT_EQ(Trace.LowerBound(0), 0u);
    EXPECT_EQ(Trace.LowerBound(15 * P), 0u);
    EXPECT_EQ(Trace.LowerBound(15 * P + 1), 1u);
    EXPECT_EQ(Trace.LowerBound(20 * P), 5u);
    EXPECT_EQ(Trace.LowerBound(24 * P), 9u);
    EXPECT_EQ(Trace.LowerBound(24 * P + 1), 10u);

    // A new run starts from nothing and counts its own time.
    Trace.Clear();
    EXPECT_TRUE(Trace.Empty());
    EXPECT_EQ(Trace.Appended(), 0u);
    const TScanRecord First = Scan(1e9, 1, 2);
    Trace.Append(std::span(&First, 1));
    EXPECT_EQ(Trace.Size(), 1u);
    EXPECT_EQ(Trace.Time(0), 0);
    EXPECT_EQ(Trace.Period(), 0);
}

TEST(ChartTrace, KeepsItsMemoryFromTheFirstScanOn) {
    // The default ring covers the longest span, ten minutes, at 1,000 scans per second, in at
    // most 16 MiB.
    EXPECT_GE(TChartTrace::DefaultCapacity, 600000u);
    EXPECT_LE(TChartTrace::DefaultCapacity * TChartTrace::BytesPerScan +
                  TChartTrace::DefaultCapacity / 8,
              size_t{16} << 20);
    // The period is the median of recent steps: a stray step does not move it.
    TChartTrace Trace;
    std::vector<TScanRecord> Scans;
    for (int I = 0; I < 20; ++I)
        Scans.push_back(Scan(I * Period + (I == 10 ? 5 : 0)));
    Trace.Append(Scans);
    EXPECT_EQ(Trace.Period(), P);
}

} // namespace
