#pragma once

// What the statistics of any stretch of one channel are made from, and what they come to. Sums
// are of the distance from a reference value (the channel's first finite value), which keeps
// the sum of squares of a signal with a large offset from cancelling to noise when the variance
// is worked out; NaN values are left out and not counted.

#include <cmath>
#include <cstdint>
#include <limits>

struct TSummary {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    double Sum = 0;   // of Value - Reference
    double SumSq = 0; // of (Value - Reference)^2
    uint64_t Count = 0;

    void Add(double Value, double Reference) {
        if (std::isnan(Value))
            return;
        Min = Value < Min ? Value : Min;
        Max = Value > Max ? Value : Max;
        const double Delta = Value - Reference;
        Sum += Delta;
        SumSq += Delta * Delta;
        ++Count;
    }
    // Adds Values[0 .. Count).
    template <typename T> void AddAll(const T* Values, uint64_t Count, double Reference) {
        for (uint64_t I = 0; I < Count; ++I)
            Add(static_cast<double>(Values[I]), Reference);
    }
    void Merge(const TSummary& Other) {
        Min = Other.Min < Min ? Other.Min : Min;
        Max = Other.Max > Max ? Other.Max : Max;
        Sum += Other.Sum;
        SumSq += Other.SumSq;
        Count += Other.Count;
    }
};

// The statistics of one channel over a span; all NaN when Count is 0. Std is the population
// standard deviation (divided by Count). Infinite values make the mean, RMS and Std infinite or
// NaN, as arithmetic has it.
struct TChannelStats {
    uint64_t Count = 0;
    double Min = std::numeric_limits<double>::quiet_NaN();
    double Max = std::numeric_limits<double>::quiet_NaN();
    double Mean = std::numeric_limits<double>::quiet_NaN();
    double Rms = std::numeric_limits<double>::quiet_NaN();
    double Std = std::numeric_limits<double>::quiet_NaN();
    double PeakToPeak = std::numeric_limits<double>::quiet_NaN();
};

TChannelStats StatsOf(const TSummary& Summary, double Reference);
