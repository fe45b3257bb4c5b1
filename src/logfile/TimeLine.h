#pragma once

// A log's time line: the 32-bit µs time stamps unwrapped to 64 bits and laid out in file order,
// the run's usual step and the places where time does something else than step on.
//
// Time on the time line never goes down. Where the device's time stamp goes backwards (a clock
// reset, a device that restarted, two runs in one file), a new segment of the time line begins
// one usual step after the row before it, and the rows that follow keep their own spacing from
// there: every row stays reachable, in file order, and every time names one place. Within a
// segment, a time's distance from the segment's start is its time stamp's distance from the
// segment's first stamp, so the stamp the file shows is found again from the time (StampAt).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TBreakKind {
    Gap,       // forward by more than 1.5 times the usual step: scans were lost
    Backwards, // the time stamp went down (not by the wrap at 2^32): a new segment begins
    Wrap,      // the 32-bit time stamp passed 2^32 µs and began again at 0; not a fault
};

struct TBreak {
    TBreakKind Kind = TBreakKind::Gap;
    uint64_t Row = 0;   // the first row after the break, from 0
    uint64_t Line = 0;  // its line in the file, from 1 (the header)
    int64_t Before = 0; // the times on the time line of the rows either side, µs
    int64_t After = 0;
    uint32_t StampBefore = 0; // their time stamps as the file shows them
    uint32_t StampAfter = 0;
    // Gaps: the scans that would have filled it at the usual step.
    uint64_t MissingScans = 0;
};

// A stretch of rows whose time stamps never go backwards.
struct TTimeSegment {
    uint64_t Row = 0;   // its first row
    uint64_t Line = 0;  // that row's line in the file
    int64_t Start = 0;  // that row's time on the time line
    uint32_t Stamp = 0; // and its time stamp
};

// The time stamp that the segments show at Time: that of the last segment starting at or before
// it (the first one for a time before them all).
uint32_t StampAt(const std::vector<TTimeSegment>& Segments, int64_t Time);

// A forward step of less than 2^31 µs (35.8 minutes) is a step; a time stamp that is lower than
// the one before by the rest of 2^32 is time going backwards, unless it is a wrap: down by more
// than 2^31 (from near 2^32 to near 0), which is a step forward across 2^32.
class TTimeLine {
  public:
    // How many steps the usual step is learnt from: the median of the first positive steps.
    static constexpr size_t StepSamples = 1024;

    // The time of the next row with the raw time stamp Raw, recording any break.
    int64_t Next(uint32_t Raw, uint64_t Row, uint64_t Line) {
        // Nearly every row: a step forward, within 1.5 steps once the usual step is known.
        const uint32_t Forward = Raw - FLastRaw;
        if (FStep != 0 && Raw > FLastRaw && 2 * uint64_t{Forward} <= 3 * FStep) {
            FLastRaw = Raw;
            return FLastTime += Forward;
        }
        return NextOther(Raw, Row, Line);
    }

    // The usual step in µs: the (lower) median of the first positive steps (all of them while there
    // are fewer than StepSamples); 0 before the second row or when time never moves forward.
    uint64_t Step() const;
    // Every break in row order. Gaps are judged against the usual step; while it is still being
    // learnt, against what it is so far.
    std::vector<TBreak> Breaks() const;
    // The segments in order; none before the first row.
    const std::vector<TTimeSegment>& Segments() const { return FSegments; }

    // The first time, in file order, at which a segment shows the time stamp Stamp: in the first
    // segment whose span holds it, from its start to the next segment's start (the last one: to
    // End). None when no segment does.
    std::optional<int64_t> TimeOfStamp(uint32_t Stamp, int64_t End) const;

  private:
    int64_t NextOther(uint32_t Raw, uint64_t Row, uint64_t Line);
    void RecordGap(const TBreak& Candidate);
    // The usual step as known so far, at least 1: how far after the row before a new segment
    // begins.
    uint64_t StepSoFar();

    bool FStarted = false;
    uint32_t FLastRaw = 0;
    int64_t FLastTime = 0;
    std::vector<uint64_t> FSamples;
    uint64_t FStep = 0; // fixed once StepSamples steps were seen
    // The median of the samples, while they are being gathered, and how many it was taken of.
    uint64_t FMedian = 0;
    size_t FMedianOf = 0;
    // Every positive step while the usual one is being learnt, to be judged once it is known.
    std::vector<TBreak> FEarlySteps;
    std::vector<TBreak> FBreaks;
    std::vector<TTimeSegment> FSegments;
};
