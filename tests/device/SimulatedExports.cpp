// The simulated device as a shared object with the device library's C interface, so that the
// loader can be tested against a real library on disk.
//
// When QUESTROVIA_TEST_CALL_LOG names a file, it also writes down what it is asked and what it
// delivers, one line per call:
//   clear / config R0 R1 / start / read N (only reads that delivered scans) / end STATUS IOSTATUS
// With QUESTROVIA_TEST_NUMBERS set it also writes "numbers P R" at each discovery: 0.1 as snprintf
// prints it and "0.5" as strtod reads it, so a test can tell the locale a library sees inside the
// program. The recorder loads it with --library, so a test can tell every scan the device handed
// over from outside the process, whatever way the process ends.
//
// When QUESTROVIA_TEST_READ_TIMES names a file, every ADC_ReadData call writes its moment there
// (microseconds of the steady clock, one a line): the recorder's tick as the device sees it
// (scripts/tick-period).
//
// When QUESTROVIA_TEST_HANG is FUNCTION:MS, a call to that function (ADC_ReadData or
// ADC_BulkContinuousEnd) made MS milliseconds or more after the acquisition started never
// returns, as a driver that lost its device might; it writes "hang FUNCTION" first.

#include "device/SimulatedDevice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// On Windows every non-static function of a DLL is exported unless some are marked; the
// visibility attribute does the same on Linux.
#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

// Appended and flushed at once, so a line is in the file even if the process is killed next.
void Note(const std::string& Line) {
    static std::FILE* const Log = [] {
        const char* Path = std::getenv("QUESTROVIA_TEST_CALL_LOG");
        return Path ? std::fopen(Path, "ab") : nullptr;
    }();
    if (!Log)
        return;
    std::fputs((Line + "\n").c_str(), Log);
    std::fflush(Log);
}

// Appended as Note does, to a file of its own.
void NoteReadTime() {
    static std::FILE* const Log = [] {
        const char* Path = std::getenv("QUESTROVIA_TEST_READ_TIMES");
        return Path ? std::fopen(Path, "ab") : nullptr;
    }();
    if (!Log)
        return;
    const auto Now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::fputs((std::to_string(Now.count()) + "\n").c_str(), Log);
    std::fflush(Log);
}

std::chrono::steady_clock::time_point GStarted;

// Never returns when the test asked this function to hang by now.
void HangIfAsked(const std::string& Function) {
    const char* Setting = std::getenv("QUESTROVIA_TEST_HANG");
    if (!Setting)
        return;
    const std::string Text = Setting;
    const size_t Colon = Text.find(':');
    if (Colon == std::string::npos || Text.substr(0, Colon) != Function)
        return;
    const auto After = std::chrono::milliseconds(std::atol(Text.c_str() + Colon + 1));
    if (std::chrono::steady_clock::now() - GStarted < After)
        return;
    Note("hang " + Function);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

EXPORTED uint32_t VORDAX_CALL VORDAX_CloseDevice(uint32_t DeviceIndex) {
    return SimulatedLibrary().VORDAX_CloseDevice(DeviceIndex);
}

EXPORTED uint32_t VORDAX_CALL GetDevices(void) {
    // What a library that prints and reads numbers with the C library sees of the process's
    // locale: "numbers 0.1 0.5" where it is the "C" one.
    if (std::getenv("QUESTROVIA_TEST_NUMBERS")) {
        char Printed[32];
        std::snprintf(Printed, sizeof Printed, "%.1f", 0.1);
        Note(std::string("numbers ") + Printed + " " + std::to_string(std::strtod("0.5", nullptr)));
    }
    return SimulatedLibrary().GetDevices();
}

EXPORTED uint32_t VORDAX_CALL QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                              uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                              uint32_t* Extra2) {
    return SimulatedLibrary().QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1,
                                              Extra2);
}

EXPORTED uint32_t VORDAX_CALL VORDAX_ClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    Note("clear");
    return SimulatedLibrary().VORDAX_ClearFIFO(DeviceIndex, Method);
}

EXPORTED uint32_t VORDAX_CALL ADC_SetConfig(uint32_t DeviceIndex, uint8_t* Config,
                                            uint32_t* ConfigSize) {
    Note("config " + std::to_string(Config[0]) + " " + std::to_string(Config[1]));
    return SimulatedLibrary().ADC_SetConfig(DeviceIndex, Config, ConfigSize);
}

EXPORTED uint32_t VORDAX_CALL ADC_BulkContinuousRingStart(uint32_t DeviceIndex,
                                                          uint32_t RingBufferSize,
                                                          uint32_t PacketCount) {
    Note("start");
    GStarted = std::chrono::steady_clock::now();
    return SimulatedLibrary().ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}

EXPORTED uint32_t VORDAX_CALL ADC_ReadData(uint32_t DeviceIndex, uint8_t* Config,
                                           uint32_t* ScanCount, TScanRecord* Scans,
                                           double Timeout) {
    NoteReadTime();
    HangIfAsked("ADC_ReadData");
    const uint32_t Status =
        SimulatedLibrary().ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
    if (Status == 0 && *ScanCount > 0)
        Note("read " + std::to_string(*ScanCount));
    return Status;
}

EXPORTED uint32_t VORDAX_CALL ADC_BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    HangIfAsked("ADC_BulkContinuousEnd");
    const uint32_t Status = SimulatedLibrary().ADC_BulkContinuousEnd(DeviceIndex, IOStatus);
    Note("end " + std::to_string(Status) + " " + std::to_string(*IOStatus));
    return Status;
}
