#include "Summary.h"

TChannelStats StatsOf(const TSummary& Summary, double Reference) {
    TChannelStats Stats;
    Stats.Count = Summary.Count;
    if (Summary.Count == 0)
        return Stats;
    const double N = static_cast<double>(Summary.Count);
    const double Offset = Summary.Sum / N;
    // The variance about the mean from the sums about the reference; rounding can take it a hair
    // below zero for a constant signal.
    double Variance = Summary.SumSq / N - Offset * Offset;
    if (Variance < 0)
        Variance = 0;
    Stats.Min = Summary.Min;
    Stats.Max = Summary.Max;
    Stats.Mean = Reference + Offset;
    Stats.Std = std::sqrt(Variance);
    // mean(x^2) = mean^2 + variance, which never cancels.
    Stats.Rms = std::sqrt(Stats.Mean * Stats.Mean + Variance);
    Stats.PeakToPeak = Summary.Max - Summary.Min;
    return Stats;
}
