/*
 * The POSIX ending text expected for a segmentation fault.
 */
#include "devicehost/HostedScript.h"

std::string SegmentationFaultEnding() {
    return "killed by signal 11 (SIGSEGV)";
}
