#include "logfile/Summary.h"

namespace {

// The root of the sum of squared deviations from Mean of the finite values; scaled by the largest
// deviation where the squares would overflow or fall below double's normal range.
double SpreadOf(const double* Values, uint64_t Count, double Mean) {
    double Squares = 0;
    double Largest = 0;
    for (uint64_t I = 0; I < Count; ++I) {
        if (!std::isfinite(Values[I]))
            continue;
        const double Deviation = std::fabs(Values[I] - Mean);
        Squares += Deviation * Deviation;
        Largest = Deviation > Largest ? Deviation : Largest;
    }
    if (Largest == 0)
        return 0;
    if (std::isfinite(Squares) && Squares > 1e-280)
        return std::sqrt(Squares);
    double Scaled = 0;
    for (uint64_t I = 0; I < Count; ++I) {
        if (!std::isfinite(Values[I]))
            continue;
        const double Share = (Values[I] - Mean) / Largest;
        Scaled += Share * Share;
    }
    return Largest * std::sqrt(Scaled);
}

} // namespace

TSummary SummaryDetail::OfRun(const double* Values, uint64_t Count) {
    TSummary Run;
    double Sum = 0;
    double Low = Run.Min;
    double High = Run.Max;
    for (uint64_t I = 0; I < Count; ++I) {
        const double Value = Values[I];
        Sum += Value;
        Low = Value < Low ? Value : Low;
        High = Value > High ? Value : High;
    }
    if (std::isfinite(Sum)) {
        // Nearly every run: all values finite.
        Run.Count = Count;
        Run.Min = Low;
        Run.Max = High;
        Run.Mean = Sum / static_cast<double>(Count);
    } else {
        // NaN or infinite values, or a sum beyond double's range.
        Sum = 0;
        for (uint64_t I = 0; I < Count; ++I) {
            const double Value = Values[I];
            if (std::isnan(Value)) {
                ++Run.NotANumber;
            } else if (std::isinf(Value)) {
                ++(Value > 0 ? Run.PlusInfinite : Run.MinusInfinite);
            } else {
                ++Run.Count;
                Sum += Value;
                Run.Min = Value < Run.Min ? Value : Run.Min;
                Run.Max = Value > Run.Max ? Value : Run.Max;
            }
        }
        if (Run.Count == 0)
            return Run;
        const double N = static_cast<double>(Run.Count);
        if (std::isfinite(Sum)) {
            Run.Mean = Sum / N;
        } else {
            Run.Mean = 0;
            for (uint64_t I = 0; I < Count; ++I)
                if (std::isfinite(Values[I]))
                    Run.Mean += Values[I] / N;
        }
    }
    Run.Spread = SpreadOf(Values, Count, Run.Mean);
    return Run;
}

void TSummary::Merge(const TSummary& Other) {
    NotANumber += Other.NotANumber;
    PlusInfinite += Other.PlusInfinite;
    MinusInfinite += Other.MinusInfinite;
    if (Other.Count == 0)
        return;
    Min = Other.Min < Min ? Other.Min : Min;
    Max = Other.Max > Max ? Other.Max : Max;
    if (Count == 0) {
        Mean = Other.Mean;
        Spread = Other.Spread;
        Count = Other.Count;
        return;
    }
    const double A = static_cast<double>(Count);
    const double B = static_cast<double>(Other.Count);
    const double N = A + B;
    const double Delta = Other.Mean - Mean;
    // The sum of squares grows by Delta^2 A B / N: as a root, |Delta| sqrt(A B / N).
    const double Between = std::fabs(Delta) * std::sqrt(A / N * B);
    Spread = std::hypot(Spread, Other.Spread, Between);
    Mean += Delta * (B / N);
    Count += Other.Count;
}

TChannelStats StatsOf(const TSummary& Summary) {
    TChannelStats Stats;
    Stats.Count = Summary.Count;
    Stats.NotANumber = Summary.NotANumber;
    Stats.PlusInfinite = Summary.PlusInfinite;
    Stats.MinusInfinite = Summary.MinusInfinite;
    if (Summary.Count == 0)
        return Stats;
    Stats.Min = Summary.Min;
    Stats.Max = Summary.Max;
    Stats.Mean = Summary.Mean;
    Stats.Std = Summary.Spread / std::sqrt(static_cast<double>(Summary.Count));
    // mean(x^2) = mean^2 + variance, which never cancels, nor overflows as a hypotenuse.
    Stats.Rms = std::hypot(Stats.Mean, Stats.Std);
    Stats.PeakToPeak = Summary.Max - Summary.Min;
    return Stats;
}
