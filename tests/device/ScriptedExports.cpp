// The scripted device library as a shared object, so that a program or the device host can load
// it: it reads its script (ScriptedScript.h) at the first call from the file
// QUESTROVIA_TEST_SCRIPT names, and appends each call it gets to the file
// QUESTROVIA_TEST_CALL_LOG names, one DescribeCall line each, written the moment the call arrives:
// the line is there even when the script then crashes or hangs.

#include "device/ScriptedScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// On Windows every non-static function of a DLL is exported unless some are marked; the
// visibility attribute does the same on Linux.
#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

std::string ScriptText() {
    const char* Path = std::getenv("QUESTROVIA_TEST_SCRIPT");
    if (!Path)
        return {};
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// The one script of the process, made at the first call. An object of the library's own rather
// than one left on the heap: unloaded at the host's end, it leaves nothing a leak check could
// count.
const TVordaxLibrary& Script() {
    static TScriptedLibrary Library;
    static const bool Loaded = [] {
        LoadScript(Library, ScriptText());
        if (const char* Path = std::getenv("QUESTROVIA_TEST_CALL_LOG")) {
            std::FILE* Log = std::fopen(Path, "ab");
            Library.OnCall = [Log](const TScriptedCall& Call) {
                if (!Log)
                    return;
                std::fputs((DescribeCall(Call) + "\n").c_str(), Log);
                std::fflush(Log);
            };
        }
        return true;
    }();
    (void)Loaded;
    return Library.Table();
}

} // namespace

EXPORTED uint32_t VORDAX_CALL VORDAX_CloseDevice(uint32_t DeviceIndex) {
    return Script().VORDAX_CloseDevice(DeviceIndex);
}

EXPORTED uint32_t VORDAX_CALL GetDevices(void) {
    return Script().GetDevices();
}

EXPORTED uint32_t VORDAX_CALL QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                              uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                              uint32_t* Extra2) {
    return Script().QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1, Extra2);
}

EXPORTED uint32_t VORDAX_CALL VORDAX_ClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    return Script().VORDAX_ClearFIFO(DeviceIndex, Method);
}

EXPORTED uint32_t VORDAX_CALL ADC_SetConfig(uint32_t DeviceIndex, uint8_t* Config,
                                            uint32_t* ConfigSize) {
    return Script().ADC_SetConfig(DeviceIndex, Config, ConfigSize);
}

EXPORTED uint32_t VORDAX_CALL ADC_BulkContinuousRingStart(uint32_t DeviceIndex,
                                                          uint32_t RingBufferSize,
                                                          uint32_t PacketCount) {
    return Script().ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}

EXPORTED uint32_t VORDAX_CALL ADC_ReadData(uint32_t DeviceIndex, uint8_t* Config,
                                           uint32_t* ScanCount, TScanRecord* Scans,
                                           double Timeout) {
    return Script().ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
}

EXPORTED uint32_t VORDAX_CALL ADC_BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    return Script().ADC_BulkContinuousEnd(DeviceIndex, IOStatus);
}
