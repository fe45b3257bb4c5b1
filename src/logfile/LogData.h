#pragma once

// Everything read from a log so far, joined in file order: the unwrapped times, both channels,
// their pyramids, the time line's breaks, the bad lines and where every 1,024th row starts. It
// knows nothing of files or threads: the engine feeds it parsed chunks in order and guards it.

#include "logfile/ChannelStore.h"
#include "logfile/ChunkParser.h"
#include "logfile/Pyramid.h"
#include "logfile/Summary.h"
#include "logfile/TimeLine.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

struct TBadLine {
    uint64_t Line = 0; // from 1, the header being line 1
    TLineFault Fault = TLineFault::None;
};

// A time's pyramid entry: the latest time among its rows.
struct TLatest {
    int64_t Time = std::numeric_limits<int64_t>::min();
    void Merge(const TLatest& Other) { Time = Other.Time > Time ? Other.Time : Time; }
};

struct TExtremes {
    double Min = 0;
    double Max = 0;
    bool PlusInfinite = false;
    bool MinusInfinite = false;
};

class TLogData {
  public:
    static constexpr uint64_t CheckpointRows = 1024;
    static constexpr size_t KeptBadLines = 10;

    explicit TLogData(unsigned FactorBits);

    // Joins the next chunk of the file.
    void Append(const TParsedChunk& Chunk);
    // Makes the blocks ready that the next chunks will fill; from any thread, also while Append
    // runs (BlockPool.h).
    void PrepareBlocks();
    // Gives back the blocks made ready and not used.
    void ReleaseBlocks();

    uint64_t Rows() const { return FTimes.Size(); }
    // Lines read so far, the header included.
    uint64_t Lines() const { return FLines; }
    int64_t TimeAt(uint64_t Row) const { return FTimes[Row]; }
    double ValueAt(int Channel, uint64_t Row) const { return FChannels[Channel].Store[Row]; }
    bool StoresDouble(int Channel) const { return FChannels[Channel].Store.IsDouble(); }
    const TTimeLine& TimeLine() const { return FTimeLine; }
    uint64_t BadLineCount() const { return FBadLineCount; }
    const std::vector<TBadLine>& FirstBadLines() const { return FFirstBadLines; }
    unsigned FactorBits() const { return FLatest.FactorBits(); }

    // The first row whose time is Time or later; Rows() when there is none. Times never go down
    // (TimeLine.h), so rows whose time lies in [From, To) are [LowerBound(From), LowerBound(To)),
    // one unbroken run.
    uint64_t LowerBound(int64_t Time) const;
    // Of the rows [First, Last).
    TSummary SummaryOf(int Channel, uint64_t First, uint64_t Last) const;
    TChannelStats StatsOf(int Channel, uint64_t First, uint64_t Last) const;
    // The least and greatest finite value of the rows [First, Last) and whether any is +INF or
    // -INF: what an envelope needs, at a fraction of SummaryOf's cost for the single rows at the
    // ends. Min > Max when there is no finite value.
    TExtremes ExtremesOf(int Channel, uint64_t First, uint64_t Last) const;

    // The file offset of the checkpointed row at or before Row, and that row's index.
    uint64_t CheckpointAtOrBefore(uint64_t Row, uint64_t& CheckpointRow) const;

    size_t MemoryBytes() const;

  private:
    // Made ready ahead of the arrays below, so they come first.
    TBlockPool<int64_t> FTimeBlocks;
    TBlockPool<float> FFloatBlocks;
    TBlockPool<double> FDoubleBlocks;
    std::atomic<bool> FAnyDouble{false};

    struct TChannel {
        TChannelStore Store;
        TPyramid<TSummary> Pyramid;
    };

    TSegmentedArray<int64_t> FTimes;
    TPyramid<TLatest> FLatest;
    TChannel FChannels[2];
    TTimeLine FTimeLine;
    std::vector<uint64_t> FCheckpoints;
    // Reused from chunk to chunk: one chunk's times and stored values.
    std::vector<int64_t> FScratchTimes;
    std::vector<double> FScratchValues;
    uint64_t FLines = 1;
    uint64_t FBadLineCount = 0;
    std::vector<TBadLine> FFirstBadLines;
};
