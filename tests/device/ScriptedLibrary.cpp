/*
 * Implements the scripted device library as a fixed table of C function pointers. While a
 * TScriptedLibrary is alive, each function records its call in that object's Calls, lets OnCall
 * see it, crashes or hangs where the script names that function, and then answers from the
 * object's scripted fields. Plain function pointers carry no context, so the live object is
 * reached through one file-level pointer that the constructor sets and the destructor clears. With
 * none alive, the functions record nothing and return at once.
 */
#include "device/ScriptedLibrary.h"

#include "device/ScriptedCrash.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// The script the table's functions talk to. A test-only global: the table holds plain C
// function pointers, which cannot carry a pointer to their script.
TScriptedLibrary* GCurrent = nullptr;

// A call without a live script is a fault of the test; this status makes it visible as a failure
// of whatever the program did with the call, without crashing the test run.
constexpr uint32_t NoScriptStatus = 0xDEADu;

// A null pointer becomes ScriptedNullPointer, all 64 bits set, which no uint32_t value widened to
// 64 bits can equal, so the two never mix.
uint64_t ValueOf(const uint32_t* Pointer) {
    return Pointer ? uint64_t{*Pointer} : ScriptedNullPointer;
}

std::vector<uint8_t> ConfigOf(const uint8_t* Config) {
    if (!Config)
        return {};
    return {Config[0], Config[1]};
}

// Callers check GCurrent first. The returned reference lets them add Config, Timeout or NullExtras
// to the stored call, but it lasts only until the next push_back, which may move the vector's
// storage.
TScriptedCall& Record(std::string Function, std::vector<uint64_t> Args) {
    TScriptedCall Call;
    Call.Function = std::move(Function);
    Call.Args = std::move(Args);
    GCurrent->Calls.push_back(std::move(Call));
    return GCurrent->Calls.back();
}

// The call just recorded is complete: told, then crashed or hung on where the script says so.
void Arrived() {
    const TScriptedCall& Call = GCurrent->Calls.back();
    if (GCurrent->OnCall)
        GCurrent->OnCall(Call);
    // The counters decrement only on a matching call, so CrashSpared 2 answers the first two calls
    // and crashes in the third. OnCall runs first, so a logged call is on record before the crash
    // or hang.
    if (Call.Function == GCurrent->CrashIn && GCurrent->CrashSpared-- == 0)
        CrashLikeAFaultyLibrary();
    if (Call.Function == GCurrent->HangIn && GCurrent->HangSpared-- == 0)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}

uint32_t VORDAX_CALL ScriptedCloseDevice(uint32_t DeviceIndex) {
    if (!GCurrent)
        return NoScriptStatus;
    Record("VORDAX_CloseDevice", {DeviceIndex});
    Arrived();
    return GCurrent->CloseStatus;
}

uint32_t VORDAX_CALL ScriptedGetDevices() {
    if (!GCurrent)
        return 0;
    Record("GetDevices", {});
    Arrived();
    return GCurrent->Mask;
}

uint32_t VORDAX_CALL ScriptedQueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                             uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                             uint32_t* Extra2) {
    if (!GCurrent)
        return NoScriptStatus;
    // This is the caller's buffer size, read before anything is written back; it bounds the name
    // copy below.
    const uint64_t Capacity = ValueOf(NameSize);
    Record("QueryDeviceInfo", {DeviceIndex, Capacity}).NullExtras = !Extra1 && !Extra2;
    Arrived();
    const auto& Devices = GCurrent->Devices;
    const auto Device = std::find_if(Devices.begin(), Devices.end(),
                                     [&](const auto& D) { return D.Index == DeviceIndex; });
    if (Device == Devices.end())
        return 1;
    if (ProductID)
        *ProductID = Device->ProductID;
    if (NameSize) {
        // No terminator is added. A 400-byte name offered 256 bytes copies 256, and *NameSize gets
        // ReportedNameLength (say 300) if set, else the full 400.
        if (Name)
            std::memcpy(Name, Device->Name.data(),
                        std::min<uint64_t>(Device->Name.size(), Capacity));
        *NameSize = Device->ReportedNameLength.value_or(static_cast<uint32_t>(Device->Name.size()));
    }
    return Device->QueryStatus;
}

uint32_t VORDAX_CALL ScriptedClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    if (!GCurrent)
        return NoScriptStatus;
    Record("VORDAX_ClearFIFO", {DeviceIndex, Method});
    Arrived();
    return GCurrent->ClearStatus;
}

uint32_t VORDAX_CALL ScriptedSetConfig(uint32_t DeviceIndex, uint8_t* Config,
                                       uint32_t* ConfigSize) {
    if (!GCurrent)
        return NoScriptStatus;
    Record("ADC_SetConfig", {DeviceIndex, ValueOf(ConfigSize)}).Config = ConfigOf(Config);
    Arrived();
    return GCurrent->SetConfigStatus;
}

uint32_t VORDAX_CALL ScriptedRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                       uint32_t PacketCount) {
    if (!GCurrent)
        return NoScriptStatus;
    Record("ADC_BulkContinuousRingStart", {DeviceIndex, RingBufferSize, PacketCount});
    Arrived();
    return GCurrent->RingStartStatus;
}

uint32_t VORDAX_CALL ScriptedReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                                      TScanRecord* Scans, double Timeout) {
    if (!GCurrent)
        return NoScriptStatus;
    auto& Call = Record("ADC_ReadData", {DeviceIndex, ValueOf(ScanCount)});
    Call.Config = ConfigOf(Config);
    Call.Timeout = Timeout;
    Arrived();
    TScriptedRead Read;
    // Scripted reads are used once, front first, and one is consumed even when ScanCount is null.
    // EveryRead is copied, so it answers every later read. With neither, the default is status 0
    // with no scans.
    if (!GCurrent->Reads.empty()) {
        Read = std::move(GCurrent->Reads.front());
        GCurrent->Reads.pop_front();
    } else if (GCurrent->EveryRead) {
        Read = *GCurrent->EveryRead;
    }
    if (!ScanCount)
        return Read.Status;
    // For example, 50 scripted scans with a capacity of 42 writes 42. With Scans null nothing is
    // written, though *ScanCount is still set.
    const auto Written = Scans ? std::min<size_t>(Read.Scans.size(), *ScanCount) : 0;
    std::copy_n(Read.Scans.begin(), Written, Scans);
    *ScanCount = Read.ReportedCount.value_or(static_cast<uint32_t>(Written));
    return Read.Status;
}

uint32_t VORDAX_CALL ScriptedBulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    if (!GCurrent)
        return NoScriptStatus;
    Record("ADC_BulkContinuousEnd", {DeviceIndex, ValueOf(IOStatus)});
    Arrived();
    if (IOStatus && GCurrent->EndIOStatus)
        *IOStatus = *GCurrent->EndIOStatus;
    return GCurrent->EndStatus;
}

// Aggregate initialisation is positional, so this order must match the order of TVordaxLibrary's
// members.
constexpr TVordaxLibrary ScriptedTable = {
    ScriptedCloseDevice, ScriptedGetDevices, ScriptedQueryDeviceInfo, ScriptedClearFIFO,
    ScriptedSetConfig,   ScriptedRingStart,  ScriptedReadData,        ScriptedBulkContinuousEnd,
};

} // namespace

TScriptedLibrary::TScriptedLibrary() {
    // After this throw, GCurrent still points at the existing script, which stays current.
    if (GCurrent)
        throw std::logic_error("only one scripted device library may exist at a time");
    GCurrent = this;
}

TScriptedLibrary::~TScriptedLibrary() {
    GCurrent = nullptr;
}

// Every instance hands out the same table; its calls reach whichever script is current.
const TVordaxLibrary& TScriptedLibrary::Table() const {
    return ScriptedTable;
}

std::vector<std::string> TScriptedLibrary::CallNames() const {
    std::vector<std::string> Names;
    Names.reserve(Calls.size());
    for (const auto& Call : Calls)
        Names.push_back(Call.Function);
    return Names;
}

std::vector<TScriptedCall> TScriptedLibrary::CallsTo(const std::string& Function) const {
    std::vector<TScriptedCall> Matching;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(Matching),
                 [&](const TScriptedCall& Call) { return Call.Function == Function; });
    return Matching;
}
