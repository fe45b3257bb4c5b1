#include "chartmodel/ChartTrace.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

TChartTrace::TChartTrace(size_t Capacity) : FCapacity(Capacity) {
    if (Capacity == 0)
        throw std::invalid_argument("A chart trace needs room for at least one scan");
}

void TChartTrace::Clear() {
    FHead = 0;
    FSize = 0;
    FAppended = 0;
    FNewest = {};
    FHasPrevious = false;
    FBreakPending = false;
    FStepCount = 0;
    FNextStep = 0;
    FPeriod = 0;
}

void TChartTrace::Allocate() {
    // Filled at once, so that the process's memory does not creep up over the first quarter of
    // an hour of a run and then stand still: it is what it will be from the first scan on.
    FTimes.reset(new int64_t[FCapacity]());
    FVolts0.reset(new float[FCapacity]());
    FVolts1.reset(new float[FCapacity]());
    FBreaks.reset(new uint64_t[(FCapacity + 63) / 64]());
}

void TChartTrace::Append(std::span<const TScanRecord> Scans) {
    if (Scans.empty())
        return;
    if (!FTimes)
        Allocate();
    for (const TScanRecord& Scan : Scans) {
        ++FAppended;
        FNewest = Scan;
        // Written so that NaN fails the test too.
        if (!(std::fabs(Scan.Ticks) <= 0x1p62)) {
            FBreakPending = true;
            continue;
        }
        const int64_t Ticks = std::llround(Scan.Ticks);
        const float Volts0 = static_cast<float>(Scan.Volts0);
        const float Volts1 = static_cast<float>(Scan.Volts1);
        if (!FHasPrevious) {
            FHasPrevious = true;
            FPreviousTicks = Ticks;
            FPreviousTime = 0;
            Push(0, Volts0, Volts1, true);
            FBreakPending = false;
            continue;
        }
        const int64_t Step = Ticks - FPreviousTicks;
        int64_t Time;
        bool Break = FBreakPending;
        if (Step < 0) {
            // A clock that runs backwards: the trace goes on one period later, after a break,
            // so that times keep their order.
            Time = FPreviousTime + std::max<int64_t>(FPeriod, 1);
            Break = true;
        } else {
            Time = FPreviousTime + Step;
            if (FPeriod > 0 &&
                static_cast<double>(Step) > BreakFactor * static_cast<double>(FPeriod))
                Break = true;
            if (Step > 0)
                NotePeriod(Step);
        }
        FPreviousTicks = Ticks;
        FPreviousTime = Time;
        FBreakPending = false;
        Push(Time, Volts0, Volts1, Break);
    }
}

void TChartTrace::NotePeriod(int64_t Step) {
    FSteps[FNextStep] = Step;
    FNextStep = (FNextStep + 1) % FSteps.size();
    FStepCount = std::min(FStepCount + 1, FSteps.size());
    if (Step == FPeriod)
        return; // the usual case: a regular clock leaves the median where it is
    std::array<int64_t, std::tuple_size_v<decltype(FSteps)>> Sorted = FSteps;
    const auto End = Sorted.begin() + static_cast<std::ptrdiff_t>(FStepCount);
    const auto Middle = Sorted.begin() + static_cast<std::ptrdiff_t>(FStepCount / 2);
    std::nth_element(Sorted.begin(), Middle, End);
    FPeriod = *Middle;
}

void TChartTrace::Push(int64_t Time, float Volts0, float Volts1, bool Break) {
    size_t P;
    if (FSize < FCapacity) {
        P = Physical(FSize);
        ++FSize;
    } else {
        P = FHead;
        FHead = FHead + 1 == FCapacity ? 0 : FHead + 1;
    }
    FTimes[P] = Time;
    FVolts0[P] = Volts0;
    FVolts1[P] = Volts1;
    const uint64_t Bit = uint64_t{1} << (P % 64);
    FBreaks[P / 64] = Break ? FBreaks[P / 64] | Bit : FBreaks[P / 64] & ~Bit;
}

size_t TChartTrace::LowerBound(int64_t T) const {
    size_t Low = 0, High = FSize;
    while (Low < High) {
        const size_t Middle = Low + (High - Low) / 2;
        if (Time(Middle) < T)
            Low = Middle + 1;
        else
            High = Middle;
    }
    return Low;
}
