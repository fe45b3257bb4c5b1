#pragma once

// A log's time line: the 32-bit µs time stamps unwrapped to 64 bits, the run's usual step and the
// places where time does something else than step on.

#include <cstdint>
#include <string>
#include <vector>

enum class TBreakKind {
    Gap,       // forward by more than 1.5 times the usual step: scans were lost
    Backwards, // the time stamp went down (not by the wrap at 2^32)
    Wrap,      // the 32-bit time stamp passed 2^32 µs and began again at 0; not a fault
};

struct TBreak {
    TBreakKind Kind = TBreakKind::Gap;
    uint64_t Row = 0;   // the first row after the break, from 0
    uint64_t Line = 0;  // its line in the file, from 1 (the header)
    int64_t Before = 0; // the unwrapped times of the rows either side, µs
    int64_t After = 0;
    // Gaps: the scans that would have filled it at the usual step.
    uint64_t MissingScans = 0;
};

// A forward step of less than 2^31 µs (35.8 minutes) is a step; a time stamp that is lower than
// the one before by the rest of 2^32 is time going backwards, unless it is a wrap: down by more
// than 2^31 (from near 2^32 to near 0), which is a step forward across 2^32.
class TTimeLine {
  public:
    // How many steps the usual step is learnt from: the median of the first positive steps.
    static constexpr size_t StepSamples = 1024;

    // The unwrapped time of the next row with the raw time stamp Raw, recording any break.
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

  private:
    int64_t NextOther(uint32_t Raw, uint64_t Row, uint64_t Line);
    void RecordGap(const TBreak& Candidate);

    bool FStarted = false;
    uint32_t FLastRaw = 0;
    int64_t FLastTime = 0;
    std::vector<uint64_t> FSamples;
    uint64_t FStep = 0; // fixed once StepSamples steps were seen
    // Every positive step while the usual one is being learnt, to be judged once it is known.
    std::vector<TBreak> FEarlySteps;
    std::vector<TBreak> FBreaks;
};
