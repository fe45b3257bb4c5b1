/*
 * Each device library function is wrapped in Call, which records the function's name and start
 * time under FMutex before the body runs and clears the name after, so Inside can report the call
 * in progress from any thread. The host methods pass through to the optional TLibrarySource.
 */
#include "run/LibraryCalls.h"

#include "run/LibrarySource.h"

// The lock is not held while Body runs, so Inside and Hold can take it during a call that never
// returns.
template <class TCall> uint32_t TLibraryCalls::Call(const char* Function, TCall&& Body) {
    {
        std::lock_guard Lock(FMutex);
        FFunction = Function;
        FSince = TClock::now();
    }
    const uint32_t Result = Body();
    // Taking the lock again is the library's door: while another thread holds Hold(), the
    // program's thread waits here with its result instead of returning.
    std::lock_guard Lock(FMutex);
    FFunction = nullptr;
    return Result;
}

uint32_t TLibraryCalls::CloseDevice(uint32_t DeviceIndex) {
    return Call("VORDAX_CloseDevice", [&] { return FLibrary.VORDAX_CloseDevice(DeviceIndex); });
}

uint32_t TLibraryCalls::GetDevices() {
    return Call("GetDevices", [&] { return FLibrary.GetDevices(); });
}

uint32_t TLibraryCalls::QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                        uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                        uint32_t* Extra2) {
    return Call("QueryDeviceInfo", [&] {
        return FLibrary.QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1, Extra2);
    });
}

uint32_t TLibraryCalls::ClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    return Call("VORDAX_ClearFIFO", [&] { return FLibrary.VORDAX_ClearFIFO(DeviceIndex, Method); });
}

uint32_t TLibraryCalls::SetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    return Call("ADC_SetConfig",
                [&] { return FLibrary.ADC_SetConfig(DeviceIndex, Config, ConfigSize); });
}

uint32_t TLibraryCalls::RingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                  uint32_t PacketCount) {
    return Call("ADC_BulkContinuousRingStart", [&] {
        return FLibrary.ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
    });
}

uint32_t TLibraryCalls::ReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                                 TScanRecord* Scans, double Timeout) {
    return Call("ADC_ReadData", [&] {
        return FLibrary.ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
    });
}

uint32_t TLibraryCalls::BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    return Call("ADC_BulkContinuousEnd",
                [&] { return FLibrary.ADC_BulkContinuousEnd(DeviceIndex, IOStatus); });
}

std::optional<TLibraryCalls::TInside> TLibraryCalls::Inside() const {
    return Inside(std::unique_lock(FMutex));
}

std::optional<TLibraryCalls::TInside>
TLibraryCalls::Inside(const std::unique_lock<std::mutex>&) const {
    // FSince keeps the last call's start after it returns; only a set FFunction makes it current.
    if (!FFunction)
        return std::nullopt;
    return TInside{FFunction, FSince};
}

// Without a source the table counts as in process: not hosted, and HostLost, EndHost and RenewHost
// do nothing.
bool TLibraryCalls::Hosted() const noexcept {
    return FSource && FSource->Hosted();
}

std::optional<THostCrash> TLibraryCalls::HostLost() const {
    return FSource ? FSource->Crash() : std::nullopt;
}

void TLibraryCalls::EndHost() noexcept {
    if (FSource)
        FSource->End();
}

void TLibraryCalls::RenewHost() {
    if (FSource)
        FSource->Renew();
}
