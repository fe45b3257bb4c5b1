#pragma once

// The scans a chart can still show: the newest of the current run, at most Capacity of them, in
// a ring that is allocated once, on the first scan, and never grows. A chart is fed every scan of
// every read, so it must neither copy the log nor grow with the length of a run.
//
// Each held scan has a chart time: device ticks (1/32 µs, from the scan's Ticks, not from the
// 32-bit microseconds, which wrap) counted from the run's first scan, never decreasing, so that a
// time finds its scan by binary search. Where the device time jumps (scans lost, or a clock that
// runs backwards or delivers nonsense), the scan after the jump is marked as following a break,
// and a chart draws no line across it.

#include "device/VordaxApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class TChartTrace {
  public:
    // A million scans: 16 bytes each, under 16 MiB in all; 16 min 40 s at 1,000 scans/s.
    static constexpr size_t DefaultCapacity = 1'000'000;
    // Device ticks per second.
    static constexpr int64_t TicksPerSecond = 32'000'000;
    // A step in device time longer than this many scan periods is a break.
    static constexpr double BreakFactor = 1.5;

    explicit TChartTrace(size_t Capacity = DefaultCapacity);

    // Forgets every scan: a new run, whose device clock starts again.
    void Clear();
    // Appends scans in acquisition order; once the ring is full the oldest go. A scan whose Ticks
    // is not a finite number within ±2^62 cannot be placed: it is left out, and the next scan
    // follows a break.
    void Append(std::span<const TScanRecord> Scans);

    size_t Size() const { return FSize; }
    size_t Capacity() const { return FCapacity; }
    bool Empty() const { return FSize == 0; }
    // Scans appended since the last Clear, also those that the ring no longer holds or could not
    // place: a chart compares it to see whether anything arrived.
    uint64_t Appended() const { return FAppended; }

    // Index 0 is the oldest scan held, Size() - 1 the newest.
    int64_t Time(size_t Index) const { return FTimes[Physical(Index)]; }
    float Volts(int Channel, size_t Index) const {
        return (Channel == 0 ? FVolts0 : FVolts1)[Physical(Index)];
    }
    // Whether no line may join this scan to the one before it.
    bool BreakBefore(size_t Index) const {
        const size_t P = Physical(Index);
        return (FBreaks[P / 64] >> (P % 64)) & 1;
    }
    // The first index whose time is T or later; Size() when there is none.
    size_t LowerBound(int64_t T) const;
    // Chart time of the newest scan; 0 when empty.
    int64_t NewestTime() const { return FSize == 0 ? 0 : Time(FSize - 1); }
    // The newest scan as the device delivered it (its voltages unrounded); zero when empty.
    const TScanRecord& Newest() const { return FNewest; }
    // The device's scan period in ticks as the trace judges it (0 while unknown).
    int64_t Period() const { return FPeriod; }

    // Storage behind the ring, held from the first scan on.
    static constexpr size_t BytesPerScan = sizeof(int64_t) + 2 * sizeof(float);

  private:
    size_t Physical(size_t Index) const {
        const size_t P = FHead + Index;
        return P >= FCapacity ? P - FCapacity : P;
    }
    void Allocate();
    void Push(int64_t Time, float Volts0, float Volts1, bool Break);
    void NotePeriod(int64_t Step);

    size_t FCapacity;
    std::unique_ptr<int64_t[]> FTimes;
    std::unique_ptr<float[]> FVolts0;
    std::unique_ptr<float[]> FVolts1;
    std::unique_ptr<uint64_t[]> FBreaks;
    size_t FHead = 0; // physical index of the oldest scan
    size_t FSize = 0;
    uint64_t FAppended = 0;
    TScanRecord FNewest{};

    // The clock: the last placed scan's rounded Ticks and chart time.
    bool FHasPrevious = false;
    bool FBreakPending = false;
    int64_t FPreviousTicks = 0;
    int64_t FPreviousTime = 0;
    // The period is the median of the latest steps, so a lost scan or a stray stamp does not
    // move it.
    std::array<int64_t, 15> FSteps{};
    size_t FStepCount = 0;
    size_t FNextStep = 0;
    int64_t FPeriod = 0;
};
