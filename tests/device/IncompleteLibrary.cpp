// A device library that lacks ADC_ReadData and ADC_BulkContinuousEnd: the loader must refuse it
// and name what is missing.

#include "VordaxApi.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED uint32_t VORDAX_CloseDevice(uint32_t) {
    return 0;
}
EXPORTED uint32_t GetDevices(void) {
    return 1;
}
EXPORTED uint32_t QueryDeviceInfo(uint32_t, uint32_t*, uint32_t*, char*, uint32_t*, uint32_t*) {
    return 0;
}
EXPORTED uint32_t VORDAX_ClearFIFO(uint32_t, uint32_t) {
    return 0;
}
EXPORTED uint32_t ADC_SetConfig(uint32_t, uint8_t*, uint32_t*) {
    return 0;
}
EXPORTED uint32_t ADC_BulkContinuousRingStart(uint32_t, uint32_t, uint32_t) {
    return 0;
}
