#pragma once

// The device library's C interface as the program uses it. The library is a closed shared object
// loaded at run time; the program only ever calls it through a TVordaxLibrary table, so that the
// built-in simulated device, a scripted library in the tests and the real library are
// interchangeable. Every function but GetDevices returns a status, 0 for success.

#include "platform/CallingConvention.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One scan: the two channels in volts and the time stamp in units of 1/32 microsecond.
typedef struct TScanRecord {
    double Volts0;
    double Volts1;
    double Ticks;
} TScanRecord;

typedef uint32_t(VORDAX_CALL* TVordaxCloseDevice)(uint32_t DeviceIndex);
// Presence mask: bit i set means a device at index i.
typedef uint32_t(VORDAX_CALL* TGetDevices)(void);
// NameSize: in, the capacity of Name; out, the length of the name. Extra1 and Extra2 may be null.
typedef uint32_t(VORDAX_CALL* TQueryDeviceInfo)(uint32_t DeviceIndex, uint32_t* ProductID,
                                                uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                                uint32_t* Extra2);
typedef uint32_t(VORDAX_CALL* TVordaxClearFIFO)(uint32_t DeviceIndex, uint32_t Method);
typedef uint32_t(VORDAX_CALL* TADCSetConfig)(uint32_t DeviceIndex, uint8_t* Config,
                                             uint32_t* ConfigSize);
typedef uint32_t(VORDAX_CALL* TADCBulkContinuousRingStart)(uint32_t DeviceIndex,
                                                           uint32_t RingBufferSize,
                                                           uint32_t PacketCount);
// ScanCount: in, the capacity of Scans; out, the number of scans delivered.
typedef uint32_t(VORDAX_CALL* TADCReadData)(uint32_t DeviceIndex, uint8_t* Config,
                                            uint32_t* ScanCount, TScanRecord* Scans,
                                            double Timeout);
typedef uint32_t(VORDAX_CALL* TADCBulkContinuousEnd)(uint32_t DeviceIndex, uint32_t* IOStatus);

// The eight entry points of one device library.
typedef struct TVordaxLibrary {
    TVordaxCloseDevice VORDAX_CloseDevice;
    TGetDevices GetDevices;
    TQueryDeviceInfo QueryDeviceInfo;
    TVordaxClearFIFO VORDAX_ClearFIFO;
    TADCSetConfig ADC_SetConfig;
    TADCBulkContinuousRingStart ADC_BulkContinuousRingStart;
    TADCReadData ADC_ReadData;
    TADCBulkContinuousEnd ADC_BulkContinuousEnd;
} TVordaxLibrary;

#ifdef __cplusplus
}

static_assert(sizeof(TScanRecord) == 24, "a scan record is three packed doubles");
#endif

// The only product the program supports.
#define VORDAX_PRODUCT_ID 0x8180u
