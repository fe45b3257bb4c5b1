// A device library that lacks ADC_ReadData and ADC_BulkContinuousEnd: the loader must refuse it
// and name what is missing.

#include "device/VordaxApi.h"

// On Windows every non-static function of a DLL is exported unless some are marked; the
// visibility attribute does the same on Linux.
#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED uint32_t VORDAX_CALL VORDAX_CloseDevice(uint32_t) {
    return 0;
}
EXPORTED uint32_t VORDAX_CALL GetDevices(void) {
    return 1;
}
EXPORTED uint32_t VORDAX_CALL QueryDeviceInfo(uint32_t, uint32_t*, uint32_t*, char*, uint32_t*,
                                              uint32_t*) {
    return 0;
}
EXPORTED uint32_t VORDAX_CALL VORDAX_ClearFIFO(uint32_t, uint32_t) {
    return 0;
}
EXPORTED uint32_t VORDAX_CALL ADC_SetConfig(uint32_t, uint8_t*, uint32_t*) {
    return 0;
}
EXPORTED uint32_t VORDAX_CALL ADC_BulkContinuousRingStart(uint32_t, uint32_t, uint32_t) {
    return 0;
}
