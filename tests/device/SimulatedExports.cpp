// The simulated device as a shared object with the device library's C interface, so that the
// loader can be tested against a real library on disk.
//
// When QUESTROVIA_TEST_CALL_LOG names a file, it also writes down what it is asked and what it
// delivers, one line per call:
//   clear / config R0 R1 / start / read N (only reads that delivered scans) / end STATUS IOSTATUS
// The recorder loads it with --library, so a test can tell every scan the device handed over from
// outside the process, whatever way the process ends.

#include "SimulatedDevice.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

// Written at once with O_APPEND, so a line is in the file even if the process is killed next.
void Note(const std::string& Line) {
    static const int Fd = [] {
        const char* Path = std::getenv("QUESTROVIA_TEST_CALL_LOG");
        return Path ? open(Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (Fd < 0)
        return;
    const std::string Text = Line + "\n";
    [[maybe_unused]] const ssize_t Written = write(Fd, Text.data(), Text.size());
}

} // namespace

EXPORTED uint32_t VORDAX_CloseDevice(uint32_t DeviceIndex) {
    return SimulatedLibrary().VORDAX_CloseDevice(DeviceIndex);
}

EXPORTED uint32_t GetDevices(void) {
    return SimulatedLibrary().GetDevices();
}

EXPORTED uint32_t QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID, uint32_t* NameSize,
                                  char* Name, uint32_t* Extra1, uint32_t* Extra2) {
    return SimulatedLibrary().QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1,
                                              Extra2);
}

EXPORTED uint32_t VORDAX_ClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    Note("clear");
    return SimulatedLibrary().VORDAX_ClearFIFO(DeviceIndex, Method);
}

EXPORTED uint32_t ADC_SetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    Note("config " + std::to_string(Config[0]) + " " + std::to_string(Config[1]));
    return SimulatedLibrary().ADC_SetConfig(DeviceIndex, Config, ConfigSize);
}

EXPORTED uint32_t ADC_BulkContinuousRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                              uint32_t PacketCount) {
    Note("start");
    return SimulatedLibrary().ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}

EXPORTED uint32_t ADC_ReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                               TScanRecord* Scans, double Timeout) {
    const uint32_t Status =
        SimulatedLibrary().ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
    if (Status == 0 && *ScanCount > 0)
        Note("read " + std::to_string(*ScanCount));
    return Status;
}

EXPORTED uint32_t ADC_BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    const uint32_t Status = SimulatedLibrary().ADC_BulkContinuousEnd(DeviceIndex, IOStatus);
    Note("end " + std::to_string(Status) + " " + std::to_string(*IOStatus));
    return Status;
}
