// The pyramid's answers against a pass over every row, on random spans of random logs, for
// several factors: statistics, the row a time is first reached, and envelopes.

#include "logfile/LogText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace LogText;

// Min starts at +infinity and Max at -infinity so that the first finite value replaces both. Sum
// is long double to reduce rounding in the reference.
struct TBrute {
    uint64_t Count = 0;
    double Min = INFINITY;
    double Max = -INFINITY;
    long double Sum = 0;
};

// Of the finite values, in long double, two passes; the others counted.
TChannelStats BruteStats(const std::vector<TPoint>& Points, int Channel, uint64_t First,
                         uint64_t Last) {
    TBrute B;
    TChannelStats S;
    // The first pass tallies NaN, +INF and -INF separately and gathers count, extremes and sum
    // over finite values only.
    for (uint64_t I = First; I < Last; ++I) {
        const double V = Points[I].Volts[Channel];
        S.NotANumber += std::isnan(V) ? 1 : 0;
        S.PlusInfinite += V == INFINITY ? 1 : 0;
        S.MinusInfinite += V == -INFINITY ? 1 : 0;
        if (!std::isfinite(V))
            continue;
        ++B.Count;
        B.Min = std::min(B.Min, V);
        B.Max = std::max(B.Max, V);
        B.Sum += V;
    }
    S.Count = B.Count;
    // With no finite values, only the counts are returned; callers then check just the counts and
    // the tallies.
    if (B.Count == 0)
        return S;
    const long double Mean = B.Sum / B.Count;
    long double Squares = 0;
    long double Deviations = 0;
    // The second pass subtracts the mean found in the first, so the deviations don't suffer the
    // cancellation that a single sum of squares would have near a large DC offset.
    for (uint64_t I = First; I < Last; ++I) {
        const double V = Points[I].Volts[Channel];
        if (!std::isfinite(V))
            continue;
        Squares += static_cast<long double>(V) * V;
        Deviations += (V - Mean) * (V - Mean);
    }
    S.Min = B.Min;
    S.Max = B.Max;
    S.Mean = static_cast<double>(Mean);
    // Both divide by Count, not Count - 1. For the values 1 and 3 this gives a mean of 2, an rms
    // of sqrt(5) (about 2.236) and a std of 1.
    S.Rms = static_cast<double>(std::sqrt(Squares / B.Count));
    S.Std = static_cast<double>(std::sqrt(Deviations / B.Count));
    S.PeakToPeak = B.Max - B.Min;
    return S;
}

// Close to within what doubles can hold of a sum over the span's values: relative to the size of
// the values, not of the result (a mean near zero of values near 5 has an absolute error).
void ExpectClose(double Actual, double Expected, double Scale, const char* What) {
    // The tolerance is 1e-12 times the largest magnitude in the span, so values near 5 allow
    // 5e-12. The 1e-300 floor keeps the bound positive when every value is zero.
    EXPECT_NEAR(Actual, Expected, 1e-12 * Scale + 1e-300) << What;
}

// A log with a DC offset, noise, NaNs now and then and time that sometimes goes back.
std::string RandomLog(std::mt19937_64& Random, uint32_t Rows) {
    std::normal_distribution<double> Noise(0, 0.01);
    std::string Text = CsvHeader('.');
    uint32_t Time = 0;
    for (uint32_t I = 0; I < Rows; ++I) {
        // About one row in 5000 adds the 32-bit wrap of -7000, which moves time back 7000 µs once
        // it is past 7000. Other rows step 1000 to 1002 µs.
        Time += Random() % 5000 == 0 ? static_cast<uint32_t>(-7000) : 1000 + Random() % 3;
        // About one row in 1000 of channel 0 is NaN. The others sit between roughly 3.5 and 5.5 V,
        // while channel 1 is pure noise around zero.
        const double V0 = Random() % 1000 == 0 ? NAN : 4.5 + std::sin(I * 0.001) + Noise(Random);
        AppendCsvRow(Text, Time, V0, Noise(Random), '.');
    }
    return Text;
}

TEST(Pyramid, SpanStatisticsEqualAPassOverEveryRow) {
    std::mt19937_64 Random(17);
    // The odd row count keeps the log from filling every pyramid level exactly.
    const std::string Text = RandomLog(Random, 200003);
    // Factors of 2, 16 and 64 rows per level are tested.
    for (const unsigned Bits : {1u, 4u, 6u}) {
        SCOPED_TRACE("factor 2^" + std::to_string(Bits));
        const auto File = Read(Text, Options(2, 1 << 16, Bits));
        const std::vector<TPoint> Points = File->Points({0, File->Rows()});
        ASSERT_EQ(Points.size(), 200003u);
        // The upper bound is Points.size() itself, so spans can start or end at the very end, and
        // empty spans occur.
        std::uniform_int_distribution<uint64_t> Row(0, Points.size());
        for (int Trial = 0; Trial < 300; ++Trial) {
            uint64_t First = Row(Random);
            // Every tenth trial uses a short span of at most 39 rows. The result is then capped
            // and ordered, so First <= Last <= rows.
            uint64_t Last = Trial % 10 == 0 ? First + Random() % 40 : Row(Random);
            Last = std::min<uint64_t>(Last, Points.size());
            if (First > Last)
                std::swap(First, Last);
            const TSpanStats Stats = File->Stats({First, Last});
            for (int C = 0; C < 2; ++C) {
                const TChannelStats Want = BruteStats(Points, C, First, Last);
                const TChannelStats& Got = Stats.Channels[C];
                ASSERT_EQ(Got.Count, Want.Count) << First << ".." << Last;
                // A span without finite values must report NaN as its mean.
                if (Want.Count == 0) {
                    EXPECT_TRUE(std::isnan(Got.Mean));
                    continue;
                }
                // The extremes and the peak-to-peak are selected, not summed, so they must match
                // bit for bit.
                EXPECT_EQ(Got.Min, Want.Min);
                EXPECT_EQ(Got.Max, Want.Max);
                EXPECT_EQ(Got.PeakToPeak, Want.PeakToPeak);
                const double Scale = std::max(std::fabs(Want.Min), std::fabs(Want.Max));
                ExpectClose(Got.Mean, Want.Mean, Scale, "mean");
                ExpectClose(Got.Rms, Want.Rms, Scale, "rms");
                ExpectClose(Got.Std, Want.Std, Scale, "std");
            }
        }
    }
}

// One outlier at the start, in the middle or at the end of a ±5 V sine, and INF, -INF and NAN
// now and then in the other channel: every span's statistics equal a two-pass reference over its
// rows, whether it holds the outlier or not.
TEST(Pyramid, AnOutlierAnywhereSpoilsNoOtherSpan) {
    // Each case places one value far from the ±5 V sine, up to 1e300 whose square is beyond double
    // range. Spans with and without it are checked against the reference.
    struct TCase {
        const char* Name;
        double Outlier;
        uint32_t Row;
    } const Cases[] = {
        {"1E10 first", 1e10, 0},
        {"1E15 first", 1e15, 0},
        {"1E20 first", 1e20, 0},
        {"1E300 first", 1e300, 0},
        {"-1E20 in the middle", -1e20, 1777},
        {"1E300 in the middle", 1e300, 1500},
        {"-1E300 last", -1e300, 2999},
        {"1E-300 first", 1e-300, 0},
    };
    constexpr uint32_t Rows = 3000;
    std::mt19937_64 Random(23);
    for (const TCase& Case : Cases) {
        std::string Text = CsvHeader('.');
        for (uint32_t I = 0; I < Rows; ++I) {
            const double V0 = I == Case.Row ? Case.Outlier : 5 * std::sin(I * 0.3);
            // The first matching test in the chain wins, so row 7 is +INF and row 3 is NaN.
            const double V1 = I % 401 == 7     ? INFINITY
                              : I % 577 == 100 ? -INFINITY
                              : I % 613 == 3   ? NAN
                                               : 2.5 + 1e-3 * I;
            // Time rises by 1000 µs every row, so this log never steps backwards.
            AppendCsvRow(Text, I * 1000, V0, V1, '.');
        }
        for (const unsigned Bits : {2u, 5u}) {
            SCOPED_TRACE(std::string(Case.Name) + ", factor 2^" + std::to_string(Bits));
            const auto File = Read(Text, Options(2, 4096, Bits));
            const std::vector<TPoint> Points = File->Points({0, File->Rows()});
            ASSERT_EQ(Points.size(), Rows);
            // The fixed spans are a short early one, the whole log, all rows but the first, and
            // the outlier alone. When there is room, the ten rows on each side are added, capped
            // at the end.
            std::vector<std::pair<uint64_t, uint64_t>> Spans = {
                {1, 19}, {0, Rows}, {1, Rows}, {Case.Row, Case.Row + 1}};
            if (Case.Row > 10)
                Spans.push_back({Case.Row - 10, std::min(Rows, Case.Row + 10)});
            for (int Trial = 0; Trial < 200; ++Trial) {
                uint64_t First = Random() % (Rows + 1);
                uint64_t Last = Random() % (Rows + 1);
                if (First > Last)
                    std::swap(First, Last);
                Spans.push_back({First, Last});
            }
            for (const auto& [First, Last] : Spans) {
                const TSpanStats Stats = File->Stats({First, Last});
                for (int C = 0; C < 2; ++C) {
                    const TChannelStats Want = BruteStats(Points, C, First, Last);
                    const TChannelStats& Got = Stats.Channels[C];
                    SCOPED_TRACE("rows " + std::to_string(First) + " to " + std::to_string(Last) +
                                 ", channel " + std::to_string(C));
                    ASSERT_EQ(Got.Count, Want.Count);
                    EXPECT_EQ(Got.NotANumber, Want.NotANumber);
                    EXPECT_EQ(Got.PlusInfinite, Want.PlusInfinite);
                    EXPECT_EQ(Got.MinusInfinite, Want.MinusInfinite);
                    if (Want.Count == 0)
                        continue;
                    EXPECT_EQ(Got.Min, Want.Min);
                    EXPECT_EQ(Got.Max, Want.Max);
                    const double Scale = std::max(std::fabs(Want.Min), std::fabs(Want.Max));
                    ExpectClose(Got.Mean, Want.Mean, Scale, "mean");
                    ExpectClose(Got.Rms, Want.Rms, Scale, "rms");
                    ExpectClose(Got.Std, Want.Std, Scale, "std");
                    // Stops the test at the first failing span, so one bad case does not flood the
                    // output with hundreds of repeats.
                    ASSERT_FALSE(testing::Test::HasFailure());
                }
            }
        }
    }
}

TEST(Pyramid, TheRowATimeIsFirstReachedEqualsAScan) {
    std::mt19937_64 Random(5);
    const std::string Text = RandomLog(Random, 50021);
    for (const unsigned Bits : {1u, 4u, 6u}) {
        SCOPED_TRACE("factor 2^" + std::to_string(Bits));
        const auto File = Read(Text, Options(1, 1 << 20, Bits));
        const std::vector<TPoint> Points = File->Points({0, File->Rows()});
        // Times drawn run from 1000 before zero to 1000 past the last row, so both ends outside
        // the log are probed.
        const int64_t End = Points.back().Time + 2000;
        for (int Trial = 0; Trial < 500; ++Trial) {
            const int64_t Time = static_cast<int64_t>(Random() % static_cast<uint64_t>(End)) - 1000;
            uint64_t Want = 0;
            int64_t Latest = INT64_MIN; // times never go down: this is the row's own
            // The running maximum handles backward steps: for times 1000, 2000, 500, 3000 and a
            // target of 2500, the maxima 1000, 2000, 2000, 3000 give row 3. If the target is never
            // reached, Want ends at Points.size().
            for (Want = 0; Want < Points.size(); ++Want) {
                Latest = std::max(Latest, Points[Want].Time);
                if (Latest >= Time)
                    break;
            }
            // A window one µs wide isolates the first row whose time reaches Time.
            const TRowRange Rows = File->RowsIn(Time, Time + 1);
            ASSERT_EQ(Rows.First, Want) << Time;
        }
    }
}

TEST(Pyramid, EnvelopeColumnsHoldTheirRowsExtremes) {
    std::mt19937_64 Random(9);
    const std::string Text = RandomLog(Random, 30011);
    const auto File = Read(Text, Options(1, 1 << 20, 4));
    const std::vector<TPoint> Points = File->Points({0, File->Rows()});
    // 100000 columns is more than the rows in the window, so most columns hold no row.
    for (const size_t Columns : {1u, 7u, 800u, 100000u}) {
        const int64_t From = 1234567;
        const int64_t To = Points.back().Time - 99;
        const std::vector<TColumn> Envelope = File->Envelope(0, From, To, Columns);
        ASSERT_EQ(Envelope.size(), Columns);
        // The columns together must span exactly the rows RowsIn gives for the window, and each
        // must start where the one before ended.
        EXPECT_EQ(Envelope.front().Rows.First, File->RowsIn(From, To).First);
        EXPECT_EQ(Envelope.back().Rows.Last, File->RowsIn(From, To).Last);
        for (size_t C = 0; C < Columns; ++C) {
            const TColumn& Column = Envelope[C];
            if (C > 0) {
                ASSERT_EQ(Column.Rows.First, Envelope[C - 1].Rows.Last);
            }
            // Only channel 0 is checked, the one that holds NaNs.
            const TChannelStats Want = BruteStats(Points, 0, Column.Rows.First, Column.Rows.Last);
            // A column with no finite value reports NaN for both extremes.
            if (Want.Count == 0) {
                EXPECT_TRUE(std::isnan(Column.Min) && std::isnan(Column.Max));
            } else {
                EXPECT_EQ(Column.Min, Want.Min);
                EXPECT_EQ(Column.Max, Want.Max);
            }
        }
    }
}

} // namespace
