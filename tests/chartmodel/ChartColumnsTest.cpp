// The per-column envelope against a brute-force minimum and maximum over every scan, for a table
// of signals, computed in one go and in the pieces a scrolling chart asks for.

#include "chartmodel/ChartColumns.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Period = 32000; // 1,000 scans per second
const float NaN = std::numeric_limits<float>::quiet_NaN();

struct TSignal {
    std::string Name;
    std::vector<TScanRecord> Scans; // device ticks rising; no scan is left out by the trace
    size_t Capacity = 1 << 20;
    TColumnGrid Grid;
    double ScanPeriod = Period; // the device's, in ticks
};

void PrintTo(const TSignal& Signal, std::ostream* Out) {
    *Out << Signal.Name;
}

TScanRecord Scan(double Ticks, double Volts0, double Volts1) {
    return {Volts0, Volts1, Ticks};
}

// Scans 0..Count-1 at the simulator's period, values from a function of the scan number.
template <class TValue>
std::vector<TScanRecord> Regular(int Count, TValue Value, double Start = 0) {
    std::vector<TScanRecord> Scans;
    for (int I = 0; I < Count; ++I)
        Scans.push_back(Scan(Start + I * Period, Value(I, 0), Value(I, 1)));
    return Scans;
}

TColumnGrid Grid(double Seconds, int Width) {
    return {static_cast<int64_t>(Seconds * TChartTrace::TicksPerSecond), Width};
}

std::vector<TSignal> Signals() {
    std::vector<TSignal> Table;
    // Ten scans a column.
    Table.push_back({"Flat", Regular(3000, [](int, int) { return 1.25; }), 1 << 20, Grid(1, 100)});
    Table.push_back({"SingleScanSpike",
                     Regular(3000, [](int I, int C) { return I == 1234 ? (C ? -9.5 : 9.5) : 0.5; }),
                     1 << 20, Grid(10, 80)}); // 125 scans a column
    Table.push_back({"Step", Regular(3000, [](int I, int C) { return I < 1500 ? -1.0 : 3.0 + C; }),
                     1 << 20,
                     Grid(1, 333)}); // a column boundary that is not a whole number of ticks
    // One scan for every 13 columns or so.
    Table.push_back({"FewerScansThanColumns",
                     [] {
                         std::vector<TScanRecord> Scans;
                         for (int I = 0; I < 30; ++I)
                             Scans.push_back(Scan(I * 100 * Period, std::sin(I), -I * 0.1));
                         return Scans;
                     }(),
                     1 << 20, Grid(10, 400), 100 * Period});
    Table.push_back(
        {"TimeGap",
         [] {
             auto Scans = Regular(2000, [](int I, int C) { return C ? I * 0.001 : 2.0; });
             auto After = Regular(
                 2000, [](int I, int C) { return C ? -I * 0.001 : -2.0; }, (2000 + 500) * Period);
             Scans.insert(Scans.end(), After.begin(), After.end());
             return Scans;
         }(),
         1 << 20, Grid(10, 800)});
    // The ring holds the newest 1,000 of 3,500 scans.
    Table.push_back({"RingWrapping",
                     Regular(3500, [](int I, int C) { return std::sin(I * 0.01 + C); }), 1000,
                     Grid(1, 200)});
    Table.push_back({"NaN",
                     Regular(3000,
                             [](int I, int C) -> double {
                                 if (C == 0 && ((I >= 100 && I < 130) || I == 777 || I % 500 == 3))
                                     return NaN;
                                 return std::cos(I * 0.05);
                             }),
                     1 << 20, Grid(1, 300)});
    // Noise in sparse and dense columns alike.
    Table.push_back({"RandomWalk",
                     [] {
                         std::mt19937 Random(11);
                         std::normal_distribution<double> Step(0, 0.2);
                         std::vector<TScanRecord> Scans;
                         double Volts0 = 0, Volts1 = 0;
                         for (int I = 0; I < 5000; ++I) {
                             Volts0 += Step(Random);
                             Volts1 += Step(Random);
                             Scans.push_back(Scan(I * Period, Volts0, Volts1));
                         }
                         return Scans;
                     }(),
                     1 << 20, Grid(10, 777)});
    return Table;
}

// What every column must hold, from the scans themselves: each held scan's time and break follow
// from its ticks, its column from the grid's definition.
std::map<int64_t, TChartColumn> BruteForce(const TSignal& Signal) {
    const size_t Held = std::min(Signal.Scans.size(), Signal.Capacity);
    const size_t FirstHeld = Signal.Scans.size() - Held;
    const double Origin = Signal.Scans.front().Ticks;
    const auto ColumnOf = [&](size_t I) {
        const __int128 Product =
            static_cast<__int128>(std::llround(Signal.Scans[I].Ticks - Origin)) * Signal.Grid.Width;
        __int128 Q = Product / Signal.Grid.Span;
        if (Product % Signal.Grid.Span != 0 && Product < 0)
            --Q;
        return static_cast<int64_t>(Q);
    };
    const auto Valid = [&](size_t I, int C) {
        return !std::isnan(static_cast<float>(C ? Signal.Scans[I].Volts1 : Signal.Scans[I].Volts0));
    };
    std::map<int64_t, TChartColumn> Columns;
    for (size_t I = FirstHeld; I < Signal.Scans.size(); ++I) {
        TChartColumn& Column = Columns[ColumnOf(I)];
        for (int C = 0; C < 2; ++C) {
            if (!Valid(I, C))
                continue;
            const float Value =
                static_cast<float>(C ? Signal.Scans[I].Volts1 : Signal.Scans[I].Volts0);
            TColumnEnvelope& E = Column.Channels[C];
            if (E.Count == 0) {
                E.Min = E.Max = E.First = Value;
                const bool Gap = I > 0 && Signal.Scans[I].Ticks - Signal.Scans[I - 1].Ticks >
                                              TChartTrace::BreakFactor * Signal.ScanPeriod;
                E.Joined = I > FirstHeld && Valid(I - 1, C) && !Gap;
                if (E.Joined) {
                    E.JoinValue = static_cast<float>(C ? Signal.Scans[I - 1].Volts1
                                                       : Signal.Scans[I - 1].Volts0);
                    E.JoinColumn = ColumnOf(I - 1);
                }
            }
            E.Min = std::min(E.Min, Value);
            E.Max = std::max(E.Max, Value);
            E.Last = Value;
            ++E.Count;
        }
    }
    return Columns;
}

void ExpectSame(const TColumnEnvelope& Got, const TColumnEnvelope& Want, int64_t Column,
                int Channel) {
    SCOPED_TRACE("column " + std::to_string(Column) + " channel " + std::to_string(Channel));
    ASSERT_EQ(Got.Count, Want.Count);
    if (Want.Count == 0)
        return;
    EXPECT_EQ(Got.Min, Want.Min);
    EXPECT_EQ(Got.Max, Want.Max);
    EXPECT_EQ(Got.First, Want.First);
    EXPECT_EQ(Got.Last, Want.Last);
    ASSERT_EQ(Got.Joined, Want.Joined);
    if (Want.Joined) {
        EXPECT_EQ(Got.JoinValue, Want.JoinValue);
        EXPECT_EQ(Got.JoinColumn, Want.JoinColumn);
    }
}

class ChartColumns : public testing::TestWithParam<TSignal> {};

TEST_P(ChartColumns, MatchTheMinimumAndMaximumOfEveryScanInTheColumn) {
    const TSignal& Signal = GetParam();
    TChartTrace Trace(Signal.Capacity);
    // Fed as a run feeds it: a read of up to 42 scans at a time.
    for (size_t I = 0; I < Signal.Scans.size(); I += 42)
        Trace.Append(
            std::span(Signal.Scans).subspan(I, std::min<size_t>(42, Signal.Scans.size() - I)));

    const std::map<int64_t, TChartColumn> Want = BruteForce(Signal);
    // A margin of empty columns on either side of the data.
    const int64_t First = Want.begin()->first - 3, Last = Want.rbegin()->first + 3;
    std::vector<TChartColumn> Whole(static_cast<size_t>(Last - First + 1));
    ComputeColumns(Trace, Signal.Grid, First, Whole);
    for (int64_t K = First; K <= Last; ++K) {
        const auto Found = Want.find(K);
        const TChartColumn Expected = Found == Want.end() ? TChartColumn{} : Found->second;
        for (int C = 0; C < 2; ++C)
            ExpectSame(Whole[static_cast<size_t>(K - First)].Channels[C], Expected.Channels[C], K,
                       C);
    }

    // A scrolling chart computes a few columns at a time: the pieces agree with the whole.
    for (const size_t PieceSize : {size_t{1}, size_t{7}}) {
        for (size_t Start = 0; Start < Whole.size(); Start += PieceSize) {
            std::vector<TChartColumn> Piece(std::min(PieceSize, Whole.size() - Start));
            ComputeColumns(Trace, Signal.Grid, First + static_cast<int64_t>(Start), Piece);
            for (size_t I = 0; I < Piece.size(); ++I)
                for (int C = 0; C < 2; ++C)
                    ExpectSame(Piece[I].Channels[C], Whole[Start + I].Channels[C],
                               First + static_cast<int64_t>(Start + I), C);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ChartColumns, testing::ValuesIn(Signals()),
                         [](const auto& Info) { return Info.param.Name; });

TEST(ChartColumns, ASpikeOfOneScanAndAGapShowAtEverySpan) {
    // Ten minutes of a flat signal with a spike of one scan, and a second lost later on.
    std::vector<TScanRecord> Scans;
    for (int I = 0; I < 600000; ++I)
        if (I < 300000 || I >= 301000)
            Scans.push_back(Scan(I * Period, I == 123456 ? 5 : 0, 0));
    TChartTrace Trace;
    Trace.Append(Scans);
    const auto TimeOf = [](int Scan) { return static_cast<int64_t>(Scan * Period); };
    for (const double Seconds : {1.0, 10.0, 60.0, 600.0}) {
        SCOPED_TRACE(Seconds);
        const TColumnGrid Grid = ::Grid(Seconds, 800);
        std::vector<TChartColumn> Columns(800);

        // A window of 800 columns with the spike in the middle: exactly one column shows it.
        const int64_t SpikeColumn = Grid.ColumnOf(TimeOf(123456));
        ComputeColumns(Trace, Grid, SpikeColumn - 400, Columns);
        int Spikes = 0;
        for (const TChartColumn& Column : Columns)
            Spikes += Column.Channels[0].Count > 0 && Column.Channels[0].Max == 5;
        EXPECT_EQ(Spikes, 1);
        EXPECT_EQ(Columns[400].Channels[0].Max, 5);

        // No line into the first column after the gap, unless the gap lies inside one column.
        const int64_t Before = Grid.ColumnOf(TimeOf(299999)), After = Grid.ColumnOf(TimeOf(301000));
        ComputeColumns(Trace, Grid, After - 400, Columns);
        EXPECT_EQ(Columns[400].Channels[0].Joined, Before == After);
        for (int64_t K = std::max(Before + 1, After - 400); K < After; ++K)
            EXPECT_EQ(Columns[static_cast<size_t>(400 - (After - K))].Channels[0].Count, 0u);
    }
}

TEST(ChartColumns, APausedChartLeavesOutTheScansAfterItsTime) {
    // What a trace shows up to a time is what a trace that stopped there would show.
    const std::vector<TScanRecord> Scans =
        Regular(3000, [](int I, int C) { return std::sin(I * 0.013 + C) * (I % 97 == 0 ? 3 : 1); });
    TChartTrace Whole, Stopped;
    Whole.Append(Scans);
    Stopped.Append(std::span(Scans).first(1777));
    const TColumnGrid Grid = ::Grid(1, 123);
    const int64_t Until = Stopped.NewestTime();
    // Up to the column after the cut, which the later scans would fill.
    const int64_t Last = Grid.ColumnOf(Until) + 1;
    std::vector<TChartColumn> Got(123), Want(123);
    ComputeColumns(Whole, Grid, Last - 122, Got, Until);
    ComputeColumns(Stopped, Grid, Last - 122, Want);
    for (size_t I = 0; I < Got.size(); ++I)
        for (int C = 0; C < 2; ++C)
            ExpectSame(Got[I].Channels[C], Want[I].Channels[C],
                       Last - 122 + static_cast<int64_t>(I), C);
}

} // namespace
