#pragma once

// What the statistics of any stretch of one channel are made from, and what they come to. Each
// summary holds the mean of its finite values and the root of the sum of their squared
// deviations from that mean, and two summaries merge by the parallel-variance rule (Chan et al.):
// no value serves as a reference for the others, so one outlier anywhere (1E20 as the first
// value) spoils only the summaries that hold it, and values up to 1E300 keep their spread (the
// root, not the sum of squares, is what is kept). NaN and infinite values are counted apart and
// take no part in the minimum, maximum, mean or spread.

#include <cmath>
#include <cstdint>
#include <limits>

struct TSummary {
    double Min = std::numeric_limits<double>::infinity(); // of the finite values
    double Max = -std::numeric_limits<double>::infinity();
    double Mean = 0;
    double Spread = 0;  // sqrt of the sum of (Value - Mean)^2
    uint64_t Count = 0; // finite values
    uint64_t NotANumber = 0;
    uint64_t PlusInfinite = 0;
    uint64_t MinusInfinite = 0;

    // Adds Values[0 .. Count).
    template <typename T> void AddAll(const T* Values, uint64_t Count);
    void Merge(const TSummary& Other);
};

// The statistics of one channel over a span, of its finite values; Min to PeakToPeak are NaN
// when Count is 0. Std is the population standard deviation (divided by Count). The values that
// are NaN, +INF and -INF are counted apart.
struct TChannelStats {
    uint64_t Count = 0;
    double Min = std::numeric_limits<double>::quiet_NaN();
    double Max = std::numeric_limits<double>::quiet_NaN();
    double Mean = std::numeric_limits<double>::quiet_NaN();
    double Rms = std::numeric_limits<double>::quiet_NaN();
    double Std = std::numeric_limits<double>::quiet_NaN();
    double PeakToPeak = std::numeric_limits<double>::quiet_NaN();
    uint64_t NotANumber = 0;
    uint64_t PlusInfinite = 0;
    uint64_t MinusInfinite = 0;
};

TChannelStats StatsOf(const TSummary& Summary);

namespace SummaryDetail {

// The summary of a run of values, in two passes over it.
TSummary OfRun(const double* Values, uint64_t Count);

} // namespace SummaryDetail

template <typename T> void TSummary::AddAll(const T* Values, uint64_t Count) {
    if (Count == 0)
        return;
    // Runs are at most a pyramid entry (256 values), so a copy on the stack is cheap.
    constexpr uint64_t Block = 256;
    double Run[Block];
    for (uint64_t Done = 0; Done < Count;) {
        const uint64_t Take = Count - Done < Block ? Count - Done : Block;
        for (uint64_t I = 0; I < Take; ++I)
            Run[I] = static_cast<double>(Values[Done + I]);
        Merge(SummaryDetail::OfRun(Run, Take));
        Done += Take;
    }
}
