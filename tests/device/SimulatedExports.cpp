// The simulated device as a shared object with the device library's C interface, so that the
// loader can be tested against a real library on disk.

#include "SimulatedDevice.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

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
    return SimulatedLibrary().VORDAX_ClearFIFO(DeviceIndex, Method);
}

EXPORTED uint32_t ADC_SetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    return SimulatedLibrary().ADC_SetConfig(DeviceIndex, Config, ConfigSize);
}

EXPORTED uint32_t ADC_BulkContinuousRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                              uint32_t PacketCount) {
    return SimulatedLibrary().ADC_BulkContinuousRingStart(DeviceIndex, RingBufferSize, PacketCount);
}

EXPORTED uint32_t ADC_ReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                               TScanRecord* Scans, double Timeout) {
    return SimulatedLibrary().ADC_ReadData(DeviceIndex, Config, ScanCount, Scans, Timeout);
}

EXPORTED uint32_t ADC_BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    return SimulatedLibrary().ADC_BulkContinuousEnd(DeviceIndex, IOStatus);
}
