/*
 * Turns raw 32-bit stamps into the time line. Next handles the common forward step inline and
 * passes every other case to NextOther, which opens a segment when a stamp goes backwards, records
 * wraps, and gathers the first positive steps until their median fixes the usual step. Gaps seen
 * before the step is fixed are held in FEarlySteps and judged by RecordGap once it is known.
 * Breaks judges any still held against the median so far and sorts every break by row.
 */
#include "logfile/TimeLine.h"

#include <algorithm>

namespace {

// Takes the vector by value because nth_element reorders it, and an empty list gives 0, which
// IsGap reads as no step. For 5, 7, 9, 100 the index is (4 - 1) / 2 = 1, so the result is 7.
uint64_t Median(std::vector<uint64_t> Values) {
    if (Values.empty())
        return 0;
    // The lower median: of two steps, the shorter, so that one long step next to a usual one is
    // still seen as a gap.
    const auto Middle = Values.begin() + static_cast<std::ptrdiff_t>((Values.size() - 1) / 2);
    std::nth_element(Values.begin(), Middle, Values.end());
    return *Middle;
}

// A step of 0 means none is known, and then nothing is a gap. With a step of 100, a forward of 151
// gives 302 > 300, a gap, but 150 gives 300, which is not.
bool IsGap(uint64_t Forward, uint64_t Step) {
    // 1.5 times the step, in integers.
    return Step > 0 && 2 * Forward > 3 * Step;
}

// Rounds Forward to the nearest whole number of steps and counts the scans between them. With a
// step of 100, a forward of 349 gives (349 + 50) / 100 = 3 steps, so 2 are missing. It is only
// reached after IsGap, so Step is not 0.
uint64_t Missing(uint64_t Forward, uint64_t Step) {
    const uint64_t Steps = (Forward + Step / 2) / Step;
    return Steps > 0 ? Steps - 1 : 0;
}

} // namespace

// upper_bound finds the first segment that starts after Time, and the one before it holds Time.
// The offset is cut to 32 bits, so the sum wraps the way the device clock does, and a time before
// the first start counts back from its stamp modulo 2^32.
uint32_t StampAt(const std::vector<TTimeSegment>& Segments, int64_t Time) {
    if (Segments.empty())
        return static_cast<uint32_t>(Time);
    auto After = std::upper_bound(
        Segments.begin(), Segments.end(), Time,
        [](int64_t Value, const TTimeSegment& Segment) { return Value < Segment.Start; });
    const TTimeSegment& Segment = After == Segments.begin() ? Segments.front() : *(After - 1);
    return Segment.Stamp + static_cast<uint32_t>(static_cast<uint64_t>(Time - Segment.Start));
}

std::optional<int64_t> TTimeLine::TimeOfStamp(uint32_t Stamp, int64_t End) const {
    for (size_t I = 0; I < FSegments.size(); ++I) {
        const TTimeSegment& Segment = FSegments[I];
        // Stamp - Segment.Stamp in 32 bits is the stamp's distance forward from the segment's
        // first stamp, never negative. So Time is never before the segment's start, and the first
        // segment that reaches it by its end (inclusive) wins.
        const int64_t Time = Segment.Start + static_cast<uint32_t>(Stamp - Segment.Stamp);
        const int64_t Until = I + 1 < FSegments.size() ? FSegments[I + 1].Start : End;
        if (Time <= Until)
            return Time;
    }
    return std::nullopt;
}

uint64_t TTimeLine::StepSoFar() {
    if (FStep != 0)
        return FStep;
    // Taken again only when a step was added since: a file of nothing but steps backwards costs
    // no more than one that steps forward.
    if (FMedianOf != FSamples.size()) {
        FMedian = Median(FSamples);
        FMedianOf = FSamples.size();
    }
    // At least 1, so a new segment never starts at the same time as the row before it.
    return std::max<uint64_t>(FMedian, 1);
}

int64_t TTimeLine::NextOther(uint32_t Raw, uint64_t Row, uint64_t Line) {
    if (!FStarted) {
        FStarted = true;
        FLastRaw = Raw;
        // The first segment's times are its unwrapped time stamps.
        FLastTime = Raw;
        FSegments.push_back({Row, Line, FLastTime, Raw});
        return FLastTime;
    }
    // Unsigned subtraction: a difference under 2^31 is a step forward, even across the wrap at
    // 2^32. Anything larger is time going backwards.
    const uint32_t Difference = Raw - FLastRaw;
    TBreak Break;
    Break.Row = Row;
    Break.Line = Line;
    Break.Before = FLastTime;
    Break.StampBefore = FLastRaw;
    Break.StampAfter = Raw;
    if (Difference < 0x80000000u) {
        const int64_t Time = FLastTime + Difference;
        Break.After = Time;
        // A forward difference with a lower stamp means the stamp passed 2^32. It is recorded as a
        // wrap and is still judged as a step below.
        if (Raw < FLastRaw) {
            Break.Kind = TBreakKind::Wrap;
            FBreaks.push_back(Break);
        }
        // Equal stamps are a zero step, which is neither sampled nor a gap.
        if (Difference > 0) {
            Break.Kind = TBreakKind::Gap;
            // While the step is being learnt, each positive step is both a sample and a candidate
            // gap. At the StepSamples-th sample the median is fixed, the held candidates are
            // judged against it, and both lists are freed.
            if (FStep == 0) {
                FSamples.push_back(Difference);
                FEarlySteps.push_back(Break);
                if (FSamples.size() == StepSamples) {
                    FStep = Median(FSamples);
                    for (const TBreak& Early : FEarlySteps)
                        RecordGap(Early);
                    FEarlySteps.clear();
                    FEarlySteps.shrink_to_fit();
                    FSamples.clear();
                    FSamples.shrink_to_fit();
                }
            } else {
                RecordGap(Break);
            }
        }
        FLastTime = Time;
    } else {
        // The new segment starts StepSoFar after the row before it and takes Raw as its first
        // stamp, so StampAt gives Raw back at that time.
        FLastTime += static_cast<int64_t>(StepSoFar());
        Break.Kind = TBreakKind::Backwards;
        Break.After = FLastTime;
        FBreaks.push_back(Break);
        FSegments.push_back({Row, Line, FLastTime, Raw});
    }
    FLastRaw = Raw;
    return FLastTime;
}

void TTimeLine::RecordGap(const TBreak& Candidate) {
    const uint64_t Forward = static_cast<uint64_t>(Candidate.After - Candidate.Before);
    // Only reached once FStep is fixed, either directly or just after the median is taken.
    if (!IsGap(Forward, FStep))
        return;
    TBreak Gap = Candidate;
    Gap.MissingScans = Missing(Forward, FStep);
    FBreaks.push_back(Gap);
}

uint64_t TTimeLine::Step() const {
    return FStep != 0 ? FStep : Median(FSamples);
}

std::vector<TBreak> TTimeLine::Breaks() const {
    // Works on a copy, so early candidates are judged against the current median without the
    // result being kept. A later call, after the step is fixed, judges them through RecordGap
    // instead.
    std::vector<TBreak> All = FBreaks;
    if (FStep == 0) {
        const uint64_t Step = Median(FSamples);
        for (const TBreak& Early : FEarlySteps) {
            const uint64_t Forward = static_cast<uint64_t>(Early.After - Early.Before);
            if (IsGap(Forward, Step)) {
                TBreak Gap = Early;
                Gap.MissingScans = Missing(Forward, Step);
                All.push_back(Gap);
            }
        }
    }
    // Stable: a wrap stays before the gap of the same step.
    std::stable_sort(All.begin(), All.end(),
                     [](const TBreak& A, const TBreak& B) { return A.Row < B.Row; });
    return All;
}
