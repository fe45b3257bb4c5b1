// The simulated device as a Windows DLL whose exports carry stdcall's decorated names, as a
// 32-bit device library's do: "_Name@N" as a compiler exports them, "Name@N" as a
// module-definition file that dropped the underscore leaves them. The names are given in full,
// so a 64-bit build (which decorates nothing) exports them too, and the loader's lookup of
// decorated names runs where 32-bit programs cannot.

#include "device/SimulatedDevice.h"

// Each function's symbol, and so its export, is exactly the name in the label.
#define EXPORTED extern "C" __declspec(dllexport)

EXPORTED uint32_t VORDAX_CALL CloseDevice(uint32_t) __asm__("_VORDAX_CloseDevice@4");
EXPORTED uint32_t VORDAX_CALL Devices(void) __asm__("_GetDevices@0");
EXPORTED uint32_t VORDAX_CALL DeviceInfo(uint32_t, uint32_t*, uint32_t*, char*, uint32_t*,
                                         uint32_t*) __asm__("_QueryDeviceInfo@24");
EXPORTED uint32_t VORDAX_CALL ClearFIFO(uint32_t, uint32_t) __asm__("_VORDAX_ClearFIFO@8");
EXPORTED uint32_t VORDAX_CALL SetConfig(uint32_t, uint8_t*, uint32_t*) __asm__("ADC_SetConfig@12");
EXPORTED uint32_t VORDAX_CALL RingStart(uint32_t, uint32_t,
                                        uint32_t) __asm__("ADC_BulkContinuousRingStart@12");
EXPORTED uint32_t VORDAX_CALL ReadData(uint32_t, uint8_t*, uint32_t*, TScanRecord*,
                                       double) __asm__("ADC_ReadData@24");
EXPORTED uint32_t VORDAX_CALL ContinuousEnd(uint32_t, uint32_t*) __asm__("ADC_BulkContinuousEnd@8");

uint32_t VORDAX_CALL CloseDevice(uint32_t DeviceIndex) {
    return SimulatedLibrary().VORDAX_CloseDevice(DeviceIndex);
}
uint32_t VORDAX_CALL Devices(void) {
    return SimulatedLibrary().GetDevices();
}
uint32_t VORDAX_CALL DeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID, uint32_t* NameSize,
                                char* Name, uint32_t* Extra1, uint32_t* Extra2) {
    return SimulatedLibrary().QueryDeviceInfo(DeviceIndex, ProductID, NameSize, Name, Extra1,
                                              Extra2);
}
uint32_t VORDAX_CALL ClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    return SimulatedLibrary().VORDAX_ClearFIFO(DeviceIndex, Method);
}
uint32_t VORDAX_CALL SetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    return SimulatedLibrary().ADC_SetConfig(DeviceIndex, Config, ConfigSize);
}
uint32_t VORDAX_CALL RingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                               uint32_t PacketCount) {
    return SimulatedLibrary().ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}
uint32_t VORDAX_CALL ReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                              TScanRecord* Scans, double Timeout) {
    return SimulatedLibrary().ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
}
uint32_t VORDAX_CALL ContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    return SimulatedLibrary().ADC_BulkContinuousEnd(DeviceIndex, IOStatus);
}
