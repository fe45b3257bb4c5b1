/*
 * Joins parsed chunks in file order into a segmented time array, two channel stores and three
 * pyramids, then answers range queries over them. Append turns each chunk's bad-line indices into
 * file line numbers and switches a channel to doubles when its values would not survive as floats.
 * It then unwraps times through the time line and feeds the pyramids and the row-offset
 * checkpoints. The queries walk pyramid entries and read single rows only at the edges.
 * PrepareBlocks may run on another thread while Append runs, which is why FAnyDouble is atomic.
 */
#include "logfile/LogData.h"

#include <algorithm>

namespace {

// Ready blocks per array: one being filled, one to follow.
constexpr size_t SpareBlocks = 2;

} // namespace

// The float and double pools get twice the spare blocks because both channels draw from them.
TLogData::TLogData(unsigned FactorBits)
    : FTimeBlocks(TSegmentedArray<int64_t>::BlockSize, SpareBlocks),
      FFloatBlocks(TSegmentedArray<float>::BlockSize, 2 * SpareBlocks),
      FDoubleBlocks(TSegmentedArray<double>::BlockSize, 2 * SpareBlocks), FTimes(&FTimeBlocks),
      FLatest(FactorBits), FChannels{
                               {{&FFloatBlocks, &FDoubleBlocks}, TPyramid<TSummary>(FactorBits)},
                               {{&FFloatBlocks, &FDoubleBlocks}, TPyramid<TSummary>(FactorBits)}} {}

void TLogData::PrepareBlocks() {
    FTimeBlocks.Prepare();
    // Once any channel stores doubles, only the double pool is readied for the values.
    if (FAnyDouble)
        FDoubleBlocks.Prepare();
    else
        FFloatBlocks.Prepare();
}

void TLogData::ReleaseBlocks() {
    FTimeBlocks.Release();
    FFloatBlocks.Release();
    FDoubleBlocks.Release();
}

void TLogData::Append(const TParsedChunk& Chunk) {
    const auto KeepBad = [&](uint64_t Line, TLineFault Fault) {
        ++FBadLineCount;
        if (FFirstBadLines.size() < KeptBadLines)
            FFirstBadLines.push_back({Line, Fault});
    };
    // FLines counts the lines so far, header included, so the next file line is FLines + 1;
    // overlong lines skipped before the chunk take the lines ahead of its first.
    for (uint64_t I = 0; I < Chunk.OverlongBefore; ++I)
        KeepBad(FLines + 1 + I, TLineFault::TooLong);
    // The file line of the chunk's first line.
    const uint64_t FirstLine = FLines + Chunk.OverlongBefore + 1;
    for (size_t I = 0; I < Chunk.BadLines.size(); ++I)
        KeepBad(FirstLine + Chunk.BadLines[I], Chunk.BadFaults[I]);

    // The switch comes before this chunk's values are appended, so none of them is cut to a float.
    for (int C = 0; C < 2; ++C)
        if (!Chunk.FloatHolds[C]) {
            FChannels[C].Store.MakeDouble();
            FAnyDouble = true;
        }

    const uint64_t FirstRow = FTimes.Size();
    const uint64_t Rows = Chunk.Rows();
    FScratchTimes.resize(Rows);
    size_t BadSeen = 0;
    for (uint64_t J = 0; J < Rows; ++J) {
        // The row's line: its index among the chunk's rows plus the bad lines before it.
        while (BadSeen < Chunk.BadLines.size() && Chunk.BadLines[BadSeen] <= J + BadSeen)
            ++BadSeen;
        FScratchTimes[J] = FTimeLine.Next(Chunk.Times[J], FirstRow + J, FirstLine + J + BadSeen);
    }
    FTimes.Append(FScratchTimes.data(), Rows);
    const int64_t* Times = FScratchTimes.data();
    // The callback indexes the scratch array, so From and To count from the chunk's first row.
    FLatest.AddRun(Rows, [Times](TLatest& Entry, uint64_t From, uint64_t To) {
        for (uint64_t I = From; I < To; ++I)
            Entry.Time = Times[I] > Entry.Time ? Times[I] : Entry.Time;
    });

    for (int C = 0; C < 2; ++C) {
        TChannel& Channel = FChannels[C];
        // FScratchValues receives the values as stored, float-rounded or not, so the pyramid
        // summarizes what ValueAt returns.
        Channel.Store.Append(Chunk.Volts[C].data(), Rows, FScratchValues);
        const double* Values = FScratchValues.data();
        Channel.Pyramid.AddRun(Rows, [Values](TSummary& S, uint64_t From, uint64_t To) {
            S.AddAll(Values + From, To - From);
        });
    }
    // The walk starts at the first multiple of CheckpointRows at or after FirstRow, which keeps
    // FCheckpoints[k] the offset of row k * 1024. Example: FirstRow 1000 and 2000 rows give rows
    // 1024 and 2048, read at RowStarts[24] and RowStarts[1048].
    for (uint64_t Row = (FirstRow + CheckpointRows - 1) / CheckpointRows * CheckpointRows;
         Row < FirstRow + Rows; Row += CheckpointRows)
        FCheckpoints.push_back(Chunk.Offset + Chunk.RowStarts[Row - FirstRow]);
    FLines += Chunk.OverlongBefore + Chunk.Lines;
}

uint64_t TLogData::LowerBound(int64_t Time) const {
    const unsigned Bits = FLatest.FactorBits();
    const uint64_t Factor = FLatest.Factor();
    uint64_t Position = 0;
    // Inside an entry known to reach Time: one of its Factor parts does.
    bool Inside = false;
    for (size_t L = FLatest.Levels(); L-- > 0;) {
        const auto& Level = FLatest.Level(L);
        const unsigned Shift = Bits * static_cast<unsigned>(L + 1);
        uint64_t I = Position >> Shift;
        uint64_t Limit = Level.Size();
        if (Inside && I + Factor < Limit)
            Limit = I + Factor;
        while (I < Limit && Level[I].Time < Time)
            ++I;
        Position = I << Shift;
        // When no entry in range reaches Time, Inside turns false and the next level scans on to
        // its end.
        Inside = I < Limit;
    }
    uint64_t Limit = FTimes.Size();
    if (Inside && Position + Factor < Limit)
        Limit = Position + Factor;
    while (Position < Limit && FTimes[Position] < Time)
        ++Position;
    // Outside every entry and past the raw tail: no row reaches Time.
    return Position;
}

TSummary TLogData::SummaryOf(int Channel, uint64_t First, uint64_t Last) const {
    const TChannel& C = FChannels[Channel];
    TSummary Summary;
    C.Pyramid.Cover(
        First, Last,
        [&](uint64_t From, uint64_t To) {
            // Raw rows are copied in batches of 256 so that AddAll gets contiguous doubles
            // whatever the store holds.
            double Values[256];
            while (From < To) {
                const uint64_t Take = std::min<uint64_t>(To - From, 256);
                for (uint64_t I = 0; I < Take; ++I)
                    Values[I] = C.Store[From + I];
                Summary.AddAll(Values, Take);
                From += Take;
            }
        },
        [&](size_t Level, uint64_t Index) { Summary.Merge(C.Pyramid.Level(Level)[Index]); });
    return Summary;
}

TExtremes TLogData::ExtremesOf(int Channel, uint64_t First, uint64_t Last) const {
    const TChannel& C = FChannels[Channel];
    TExtremes Out;
    // With no finite value, Low stays +infinity and High stays -infinity, so Min > Max.
    double Low = std::numeric_limits<double>::infinity(), High = -Low;
    C.Pyramid.Cover(
        First, Last,
        [&](uint64_t From, uint64_t To) {
            for (uint64_t I = From; I < To; ++I) {
                const double Value = C.Store[I];
                if (std::isfinite(Value)) {
                    Low = Value < Low ? Value : Low;
                    High = Value > High ? Value : High;
                } else if (std::isinf(Value)) {
                    (Value > 0 ? Out.PlusInfinite : Out.MinusInfinite) = true;
                }
            }
        },
        [&](size_t Level, uint64_t Index) {
            const TSummary& Entry = C.Pyramid.Level(Level)[Index];
            Low = Entry.Min < Low ? Entry.Min : Low;
            High = Entry.Max > High ? Entry.Max : High;
            Out.PlusInfinite = Out.PlusInfinite || Entry.PlusInfinite > 0;
            Out.MinusInfinite = Out.MinusInfinite || Entry.MinusInfinite > 0;
        });
    Out.Min = Low;
    Out.Max = High;
    return Out;
}

TChannelStats TLogData::StatsOf(int Channel, uint64_t First, uint64_t Last) const {
    return ::StatsOf(SummaryOf(Channel, First, Last));
}

uint64_t TLogData::CheckpointAtOrBefore(uint64_t Row, uint64_t& CheckpointRow) const {
    // Example: Row 2500 gives Index 2 and CheckpointRow 2048. Row must already be appended, or
    // FCheckpoints has no such entry.
    const uint64_t Index = Row / CheckpointRows;
    CheckpointRow = Index * CheckpointRows;
    return FCheckpoints[Index];
}

size_t TLogData::MemoryBytes() const {
    size_t Bytes =
        FTimes.MemoryBytes() + FLatest.MemoryBytes() + FCheckpoints.capacity() * sizeof(uint64_t);
    for (const TChannel& C : FChannels)
        Bytes += C.Store.MemoryBytes() + C.Pyramid.MemoryBytes();
    return Bytes;
}
