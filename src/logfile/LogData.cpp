#include "LogData.h"

TLogData::TLogData(unsigned FactorBits)
    : FLatest(FactorBits), FChannels{{{}, TPyramid<TSummary>(FactorBits)},
                                     {{}, TPyramid<TSummary>(FactorBits)}} {}

void TLogData::Append(const TParsedChunk& Chunk) {
    const auto KeepBad = [&](uint64_t Line, TLineFault Fault) {
        ++FBadLineCount;
        if (FFirstBadLines.size() < KeptBadLines)
            FFirstBadLines.push_back({Line, Fault});
    };
    for (uint64_t I = 0; I < Chunk.OverlongBefore; ++I)
        KeepBad(FLines + 1 + I, TLineFault::TooLong);
    // The file line of the chunk's first line.
    const uint64_t FirstLine = FLines + Chunk.OverlongBefore + 1;
    for (size_t I = 0; I < Chunk.BadLines.size(); ++I)
        KeepBad(FirstLine + Chunk.BadLines[I], Chunk.BadFaults[I]);

    for (int C = 0; C < 2; ++C)
        if (!Chunk.FloatHolds[C])
            FChannels[C].Store.MakeDouble();

    size_t BadSeen = 0;
    for (uint64_t J = 0; J < Chunk.Rows(); ++J) {
        const uint64_t Row = FTimes.Size();
        // The row's line: its index among the chunk's rows plus the bad lines before it.
        while (BadSeen < Chunk.BadLines.size() && Chunk.BadLines[BadSeen] <= J + BadSeen)
            ++BadSeen;
        const int64_t Time = FTimeLine.Next(Chunk.Times[J], Row, FirstLine + J + BadSeen);
        FTimes.PushBack(Time);
        FLatest.Add([Time](TLatest& Entry) { Entry.Time = Time > Entry.Time ? Time : Entry.Time; });
        for (int C = 0; C < 2; ++C) {
            TChannel& Channel = FChannels[C];
            const double Value = Channel.Store.Append(Chunk.Volts[C][J]);
            if (!Channel.HasReference && std::isfinite(Value)) {
                Channel.Reference = Value;
                Channel.HasReference = true;
            }
            const double Reference = Channel.Reference;
            Channel.Pyramid.Add([Value, Reference](TSummary& S) { S.Add(Value, Reference); });
        }
        if (Row % CheckpointRows == 0)
            FCheckpoints.push_back(Chunk.Offset + Chunk.RowStarts[J]);
    }
    FLines += Chunk.OverlongBefore + Chunk.Lines;
}

uint64_t TLogData::LowerBound(int64_t Time) const {
    const unsigned Bits = FLatest.FactorBits();
    const uint64_t Factor = FLatest.Factor();
    uint64_t Position = 0;
    // Inside an entry known to reach Time: one of its Factor parts does.
    bool Inside = false;
    for (size_t L = FLatest.Levels(); L-- > 0;) {
        const TSegmentedArray<TLatest>& Level = FLatest.Level(L);
        const unsigned Shift = Bits * static_cast<unsigned>(L + 1);
        uint64_t I = Position >> Shift;
        uint64_t Limit = Level.Size();
        if (Inside && I + Factor < Limit)
            Limit = I + Factor;
        while (I < Limit && Level[I].Time < Time)
            ++I;
        Position = I << Shift;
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
            for (uint64_t I = From; I < To; ++I)
                Summary.Add(C.Store[I], C.Reference);
        },
        [&](size_t Level, uint64_t Index) { Summary.Merge(C.Pyramid.Level(Level)[Index]); });
    return Summary;
}

TChannelStats TLogData::StatsOf(int Channel, uint64_t First, uint64_t Last) const {
    return ::StatsOf(SummaryOf(Channel, First, Last), FChannels[Channel].Reference);
}

uint64_t TLogData::CheckpointAtOrBefore(uint64_t Row, uint64_t& CheckpointRow) const {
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
