/*
 * The Windows ending text expected for an access violation.
 */
#include "devicehost/HostedScript.h"

std::string SegmentationFaultEnding() {
    return "exception 0xC0000005";
}
