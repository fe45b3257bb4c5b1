#pragma once

// The built-in simulated device: one two-channel device at index 0 that acquires 1,000 scans per
// second from the moment its continuous acquisition starts. It serves whenever no real device
// library is installed, so that the program always runs, and it is deterministic, so that tests
// can predict every scan it delivers.
//
// Scans are not stored: scan k is a pure function of k and the two ranges (ScanAt), so the ring
// is only a pair of counters. The clock decides how many scans have accrued; a reader that falls
// behind by more than the ring holds loses the oldest scans, and the end of the run reports it.

#include "device/SimulatedStatus.h"
#include "device/VordaxApi.h"

#include <cstdint>
#include <functional>
#include <mutex>

class TSimulatedDevice {
  public:
    // A monotonic clock in nanoseconds; only differences between its readings matter.
    using TClock = std::function<uint64_t()>;

    static constexpr uint32_t ScansPerSecond = 1000;
    static constexpr uint32_t TicksPerScan = 32000; // 1 ms in units of 1/32 µs
    static constexpr uint8_t RangeCount = 8;
    static constexpr const char* DeviceName = "Simulated device";

    // Without a clock the simulator runs on std::chrono::steady_clock.
    explicit TSimulatedDevice(TClock Clock = {});

    // What scan number ScanNumber of a run holds for those range codes (0 to 7; others are
    // treated as ±10V): Ticks = ScanNumber × 32,000; Volts0 a 5 V, 1 Hz sine; Volts1 a triangle of
    // period 4 s between -2.5 V and +7.5 V; both with ±5 mV of deterministic noise, clipped to
    // the range and quantised to the 65,536 steps of a 16-bit converter spanning it.
    static TScanRecord ScanAt(uint64_t ScanNumber, uint8_t Range0, uint8_t Range1);
    // Clips and quantises one voltage as the converter does for that range code.
    static double Convert(double Volts, uint8_t Range);

    // The eight operations of the device library, with its arguments and statuses
    // (SimulatedStatus). Safe to call from any thread.
    uint32_t CloseDevice(uint32_t DeviceIndex);
    uint32_t GetDevices();
    uint32_t QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID, uint32_t* NameSize,
                             char* Name, uint32_t* Extra1, uint32_t* Extra2);
    uint32_t ClearFIFO(uint32_t DeviceIndex, uint32_t Method);
    uint32_t SetConfig(uint32_t DeviceIndex, const uint8_t* Config, const uint32_t* ConfigSize);
    uint32_t BulkContinuousRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                     uint32_t PacketCount);
    uint32_t ReadData(uint32_t DeviceIndex, const uint8_t* Config, uint32_t* ScanCount,
                      TScanRecord* Scans, double Timeout);
    uint32_t BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus);

  private:
    // Scans acquired since the start, by the clock.
    uint64_t AccruedLocked() const;
    // Drops what the ring can no longer hold.
    void DropOverflowLocked();

    mutable std::mutex FMutex;
    TClock FClock;
    uint8_t FRange[2] = {0, 0};
    bool FRunning = false;
    uint64_t FStartTime = 0;
    uint64_t FRingScans = 0;  // capacity of the ring in scans
    uint64_t FNextUnread = 0; // number of the oldest scan not yet delivered
    bool FOverrun = false;
};

// The device library table of the one process-wide simulated device, which runs on
// std::chrono::steady_clock like a real driver's internal state.
const TVordaxLibrary& SimulatedLibrary();
