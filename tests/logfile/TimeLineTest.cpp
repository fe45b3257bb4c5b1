// The time line of logs whose time stamps go backwards (a device clock reset, a run whose clock
// steps back and on): every row stays reachable in file order, each step backwards starts a new
// segment one usual step after the row before, and the stamp the file shows is found again from
// every time and the other way round.

#include "logfile/LogText.h"

#include <gtest/gtest.h>

namespace {

using namespace LogText;

struct TSpan {
    int64_t From; // µs from the first row
    int64_t To;
    uint64_t First; // the rows it holds
    uint64_t Last;
};

struct TCase {
    const char* Name;
    std::vector<uint32_t> Stamps;
    uint64_t Segments;
    int64_t Duration; // last row's time - first row's
    std::vector<TSpan> Spans;
    // A stamp and the time (from the first row) at which the file first shows it; -1: nowhere.
    std::vector<std::pair<uint32_t, int64_t>> StampTimes;
};

std::vector<uint32_t> Run(uint32_t First, uint32_t Step, uint32_t Count) {
    std::vector<uint32_t> Stamps;
    for (uint32_t I = 0; I < Count; ++I)
        Stamps.push_back(First + I * Step);
    return Stamps;
}

std::vector<uint32_t> Join(std::vector<std::vector<uint32_t>> Parts) {
    std::vector<uint32_t> All;
    for (const auto& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

std::vector<TCase> Cases() {
    return {
        // 50 rows from @100000000, then the clock restarts at @0 for 200 rows.
        {"a clock reset",
         Join({Run(100000000, 1000, 50), Run(0, 1000, 200)}),
         2,
         249000,
         {{0, 250000, 0, 250},
          {50000, 250000, 50, 250},
          {49000, 51000, 49, 51},
          {100000, 101000, 100, 101}},
         {{100000000, 0},
          {100049000, 49000},
          {100050000, 50000},
          {0, 50000},
          {199000, 249000},
          {99000000, -1}}},
        // 0 to 60 ms, back to 31 ms and on to 90 ms: the second pass follows the first.
        {"time folds back",
         Join({Run(0, 1000, 61), Run(31000, 1000, 60)}),
         2,
         120000,
         {{59000, 60000, 59, 60},
          {40000, 41000, 40, 41},
          {70000, 71000, 70, 71},
          {0, 121000, 0, 121}},
         {{40000, 40000}, {60000, 60000}, {61000, 61000}, {91000, 121000}, {92000, -1}}},
        {"two resets and a small step back",
         Join({Run(5000, 1000, 10), Run(0, 1000, 10), Run(8000, 1000, 5), Run(6000, 1000, 5)}),
         4,
         29000,
         {{9000, 11000, 9, 11}, {10000, 20000, 10, 20}, {25000, 30000, 25, 30}},
         // A stamp that the first segment's span holds is found there; 0 to 4999 only in the
         // second.
         {{5000, 0}, {0, 10000}, {2000, 12000}, {9000, 4000}, {15000, 10000}, {16000, -1}}},
        // The step is not known yet at the step back: the new segment follows 1 µs later.
        {"a step back at the second row",
         {500, 100, 1100, 2100},
         2,
         2001,
         {{0, 1, 0, 1}, {1, 2, 1, 2}},
         {{500, 0}, {100, 1}}},
        // Across the wrap at 2^32 and then back: the wrap is a step forward, not a segment.
        {"a wrap, then a step back",
         Join({Run(4294965296u, 1000, 4), Run(500, 1000, 3)}),
         2,
         6000,
         {{0, 4000, 0, 4}, {4000, 7000, 4, 7}},
         {{1000, 3000}, {4294966296u, 1000}}},
    };
}

void Check(const TCase& Case, const TLoadOptions& Options) {
    std::vector<TRow> Rows;
    for (size_t I = 0; I < Case.Stamps.size(); ++I)
        Rows.push_back({Case.Stamps[I], 0.5 * static_cast<double>(I), -1});
    const auto File = Read(Log(Rows), Options);
    const TLogSummary Summary = File->Summary();
    ASSERT_EQ(Summary.Rows, Case.Stamps.size());
    EXPECT_EQ(Summary.Segments, Case.Segments);
    EXPECT_EQ(Summary.LastTime - Summary.FirstTime, Case.Duration);
    EXPECT_EQ(File->Segments().size(), Case.Segments);

    // Times never go down, and each shows the row's own stamp.
    const std::vector<TPoint> Points = File->Points({0, Summary.Rows});
    for (size_t I = 0; I < Points.size(); ++I) {
        if (I > 0) {
            ASSERT_GT(Points[I].Time, Points[I - 1].Time) << I;
        }
        ASSERT_EQ(File->StampAt(Points[I].Time), Case.Stamps[I]) << I;
        ASSERT_EQ(File->RowsIn(Points[I].Time, Points[I].Time + 1).First, I) << I;
    }
    for (const TSpan& Span : Case.Spans) {
        const TRowRange Got =
            File->RowsIn(Summary.FirstTime + Span.From, Summary.FirstTime + Span.To);
        EXPECT_EQ(Got.First, Span.First) << Span.From << " to " << Span.To;
        EXPECT_EQ(Got.Last, Span.Last) << Span.From << " to " << Span.To;
    }
    const int64_t End =
        Summary.LastTime + static_cast<int64_t>(std::max<uint64_t>(Summary.Step, 1));
    for (const auto& [Stamp, Time] : Case.StampTimes) {
        const std::optional<int64_t> Got = File->TimeOfStamp(Stamp, End);
        if (Time < 0) {
            EXPECT_FALSE(Got.has_value()) << "@" << Stamp << " at " << *Got;
        } else {
            ASSERT_TRUE(Got.has_value()) << "@" << Stamp;
            EXPECT_EQ(*Got - Summary.FirstTime, Time) << "@" << Stamp;
        }
    }
    size_t Backwards = 0;
    for (const TBreak& Break : File->Breaks())
        if (Break.Kind == TBreakKind::Backwards) {
            ++Backwards;
            EXPECT_EQ(Break.StampBefore, Case.Stamps[Break.Row - 1]);
            EXPECT_EQ(Break.StampAfter, Case.Stamps[Break.Row]);
            EXPECT_EQ(Break.After, File->Segments()[Backwards].Start);
        }
    EXPECT_EQ(Backwards + 1, Case.Segments);
}

TEST(TimeLine, EveryStepBackwardsStartsASegmentAndEveryRowStaysReachable) {
    for (const TCase& Case : Cases()) {
        SCOPED_TRACE(Case.Name);
        Check(Case, Options(1, 1 << 20));
        Check(Case, Options(2, 16));
    }
}

} // namespace
