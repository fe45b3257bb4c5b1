/*
 * Computes each scan from its number and keeps the acquisition as counters measured against a
 * clock. AccruedLocked turns elapsed nanoseconds into a scan count, DropOverflowLocked moves the
 * oldest unread scan forward when more have accrued than the ring holds, and ReadData generates
 * the scans in between with ScanAt. Every operation except GetDevices and QueryDeviceInfo reads or
 * changes the run state under one mutex. A run goes RingStart, then any number of ReadData and
 * ClearFIFO calls, then BulkContinuousEnd or CloseDevice; SetConfig is accepted only between runs.
 */
#include "device/SimulatedDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// 1,000,000 ns per scan at 1,000 scans per second.
constexpr uint64_t NanosecondsPerScan = 1'000'000'000 / TSimulatedDevice::ScansPerSecond;
constexpr uint32_t ConverterSteps = 65536; // a 16-bit converter
constexpr double NoiseVolts = 0.005;

struct TRange {
    double Low, High;
};

// Item order of the window's range groups: 0-10V, ±10V, 0-5V, ±5V, 0-2V, ±2V, 0-1V, ±1V.
constexpr TRange Ranges[TSimulatedDevice::RangeCount] = {
    {0, 10}, {-10, 10}, {0, 5}, {-5, 5}, {0, 2}, {-2, 2}, {0, 1}, {-1, 1},
};

uint64_t SteadyNanoseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A well-mixed hash, so that the noise looks random yet is the same on every run.
uint64_t SplitMix64(uint64_t X) {
    X += 0x9E3779B97F4A7C15u;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9u;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBu;
    return X ^ (X >> 31);
}

// Each scan and channel hashes a distinct input (scan 3, channel 1 gives 7). The top 53 bits
// scaled by 2^-53 give a fraction in [0, 1), which is mapped to [-5 mV, +5 mV).
double Noise(uint64_t ScanNumber, unsigned Channel) {
    const double Unit = double(SplitMix64(ScanNumber * 2 + Channel) >> 11) / double(1ull << 53);
    return (2 * Unit - 1) * NoiseVolts;
}

} // namespace

TSimulatedDevice::TSimulatedDevice(TClock Clock)
    : FClock(Clock ? std::move(Clock) : TClock(SteadyNanoseconds)) {}

double TSimulatedDevice::Convert(double Volts, uint8_t Range) {
    // A range code past the table falls back to entry 1, ±10 V.
    const TRange R = Ranges[Range < RangeCount ? Range : 1];
    const double Step = (R.High - R.Low) / ConverterSteps;
    const double Position = (Volts - R.Low) / Step;
    uint32_t Code = 0;
    // The top is clamped at code 65,535, so the highest result is High minus one step: 10 −
    // 10/65,536 V on 0-10 V. On ±10 V, 5 V gives Position 15/(20/65,536) = 49,152, which returns
    // exactly 5 V.
    if (Position >= ConverterSteps - 1)
        Code = ConverterSteps - 1;
    else if (Position > 0) // also keeps a NaN at the bottom of the range
        Code = static_cast<uint32_t>(std::lround(Position));
    // Step is a power-of-two fraction of a small integer, so this is exact.
    return R.Low + Code * Step;
}

TScanRecord TSimulatedDevice::ScanAt(uint64_t ScanNumber, uint8_t Range0, uint8_t Range1) {
    // Reduce to the phase first so that the signals stay exact however long a run lasts.
    const double SinePhase = double(ScanNumber % ScansPerSecond) / ScansPerSecond;
    const double Sine = 5 * std::sin(2 * std::numbers::pi * SinePhase);
    const uint64_t TrianglePeriod = 4 * ScansPerSecond;
    const double TrianglePhase = double(ScanNumber % TrianglePeriod) / TrianglePeriod;
    // Unit rises from -1 to 1 over the first half of the period and falls back over the second:
    // scan 0 gives -2.5 V, scan 1,000 gives 2.5 V, and scan 2,000 gives 7.5 V.
    const double Unit = TrianglePhase < 0.5 ? 4 * TrianglePhase - 1 : 3 - 4 * TrianglePhase;
    const double Triangle = 2.5 + 5 * Unit;

    TScanRecord Scan;
    Scan.Volts0 = Convert(Sine + Noise(ScanNumber, 0), Range0);
    Scan.Volts1 = Convert(Triangle + Noise(ScanNumber, 1), Range1);
    Scan.Ticks = double(ScanNumber) * TicksPerScan;
    return Scan;
}

uint64_t TSimulatedDevice::AccruedLocked() const {
    const uint64_t Now = FClock();
    // A reading at or before the start counts as no scans instead of wrapping; 2.5 ms after the
    // start gives 2.
    return Now > FStartTime ? (Now - FStartTime) / NanosecondsPerScan : 0;
}

void TSimulatedDevice::DropOverflowLocked() {
    const uint64_t Accrued = AccruedLocked();
    // Only the newest FRingScans scans are kept: with a 100-scan ring, 250 accrued and FNextUnread
    // at 10, FNextUnread becomes 150, and the overrun stays set until the next start.
    if (Accrued - FNextUnread > FRingScans) {
        FNextUnread = Accrued - FRingScans;
        FOverrun = true;
    }
}

uint32_t TSimulatedDevice::CloseDevice(uint32_t DeviceIndex) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    std::lock_guard Lock(FMutex);
    // Closing releases the device, so an acquisition left running ends with it.
    FRunning = false;
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::GetDevices() {
    return 1u;
}

uint32_t TSimulatedDevice::QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                           uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                           uint32_t* Extra2) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    // NameSize is the buffer's capacity on entry and the number of bytes copied on return; the
    // name is copied without a terminating zero and cut to that capacity.
    if (!ProductID || !NameSize || (!Name && *NameSize > 0))
        return SimulatedStatus::InvalidArgument;
    *ProductID = VORDAX_PRODUCT_ID;
    const uint32_t Length = std::min<uint32_t>(*NameSize, std::strlen(DeviceName));
    if (Length > 0)
        std::memcpy(Name, DeviceName, Length);
    *NameSize = Length;
    if (Extra1)
        *Extra1 = 0;
    if (Extra2)
        *Extra2 = 0;
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::ClearFIFO(uint32_t DeviceIndex, uint32_t) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    std::lock_guard Lock(FMutex);
    if (FRunning) {
        // Dropping overflow first records any overrun that came before the clear; then every
        // accrued scan is discarded. Method is not used.
        DropOverflowLocked();
        FNextUnread = AccruedLocked();
    }
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::SetConfig(uint32_t DeviceIndex, const uint8_t* Config,
                                     const uint32_t* ConfigSize) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    if (!Config || !ConfigSize || *ConfigSize < 2)
        return SimulatedStatus::InvalidArgument;
    // The codes are checked before the lock, so a bad range gives InvalidRange even during a run.
    if (Config[0] >= RangeCount || Config[1] >= RangeCount)
        return SimulatedStatus::InvalidRange;
    std::lock_guard Lock(FMutex);
    // Scans are computed when read, so a change mid-run would rewrite scans already acquired.
    if (FRunning)
        return SimulatedStatus::AlreadyRunning;
    FRange[0] = Config[0];
    FRange[1] = Config[1];
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::BulkContinuousRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                                   uint32_t) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    // A buffer smaller than one TScanRecord holds no scan and is refused. PacketCount is not used.
    const uint64_t RingScans = RingBufferSize / sizeof(TScanRecord);
    if (RingScans == 0)
        return SimulatedStatus::InvalidArgument;
    std::lock_guard Lock(FMutex);
    if (FRunning)
        return SimulatedStatus::AlreadyRunning;
    FRunning = true;
    // Scan 0 is timed from here, and the counters and the overrun flag start afresh for each run.
    FStartTime = FClock();
    FRingScans = RingScans;
    FNextUnread = 0;
    FOverrun = false;
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::ReadData(uint32_t DeviceIndex, const uint8_t*, uint32_t* ScanCount,
                                    TScanRecord* Scans, double) {
    // The ranges in force are those configured before the start; the block passed here and the
    // timeout do not matter, since a read never waits.
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    if (!ScanCount || (!Scans && *ScanCount > 0))
        return SimulatedStatus::InvalidArgument;
    std::lock_guard Lock(FMutex);
    // The count is set to zero so that a caller that ignores the status still sees no scans.
    if (!FRunning) {
        *ScanCount = 0;
        return SimulatedStatus::NotRunning;
    }
    DropOverflowLocked();
    const uint64_t Available = AccruedLocked() - FNextUnread;
    // At most the caller's capacity is delivered, numbered on from FNextUnread; whatever is left
    // waits for the next call.
    const uint32_t Count = static_cast<uint32_t>(std::min<uint64_t>(*ScanCount, Available));
    for (uint32_t I = 0; I < Count; ++I)
        Scans[I] = ScanAt(FNextUnread + I, FRange[0], FRange[1]);
    FNextUnread += Count;
    *ScanCount = Count;
    return SimulatedStatus::Success;
}

uint32_t TSimulatedDevice::BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    if (DeviceIndex != 0)
        return SimulatedStatus::NoDevice;
    if (!IOStatus)
        return SimulatedStatus::InvalidArgument;
    std::lock_guard Lock(FMutex);
    if (!FRunning)
        return SimulatedStatus::NotRunning;
    DropOverflowLocked();
    *IOStatus = FOverrun ? SimulatedStatus::IOOverrun : SimulatedStatus::Success;
    FRunning = false;
    return SimulatedStatus::Success;
}

namespace {

// A function-local static, built on first use, so every table call shares one device and its run
// state.
TSimulatedDevice& ProcessDevice() {
    static TSimulatedDevice Device;
    return Device;
}

uint32_t VORDAX_CALL SimCloseDevice(uint32_t DeviceIndex) {
    return ProcessDevice().CloseDevice(DeviceIndex);
}

uint32_t VORDAX_CALL SimGetDevices() {
    return ProcessDevice().GetDevices();
}

uint32_t VORDAX_CALL SimQueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                        uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                        uint32_t* Extra2) {
    return ProcessDevice().QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1, Extra2);
}

uint32_t VORDAX_CALL SimClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    return ProcessDevice().ClearFIFO(DeviceIndex, Method);
}

uint32_t VORDAX_CALL SimSetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    return ProcessDevice().SetConfig(DeviceIndex, Config, ConfigSize);
}

uint32_t VORDAX_CALL SimRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                  uint32_t PacketCount) {
    return ProcessDevice().BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}

uint32_t VORDAX_CALL SimReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                                 TScanRecord* Scans, double Timeout) {
    return ProcessDevice().ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
}

uint32_t VORDAX_CALL SimBulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    return ProcessDevice().BulkContinuousEnd(DeviceIndex, IOStatus);
}

// Aggregate initialisation is positional, so this order must match the field order of
// TVordaxLibrary.
constexpr TVordaxLibrary SimulatedTable = {
    SimCloseDevice, SimGetDevices, SimQueryDeviceInfo, SimClearFIFO,
    SimSetConfig,   SimRingStart,  SimReadData,        SimBulkContinuousEnd,
};

} // namespace

const TVordaxLibrary& SimulatedLibrary() {
    return SimulatedTable;
}
