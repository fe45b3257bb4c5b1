#pragma once

// Finding the supported devices: what the window's Redetect and the recorder's --list both do,
// with the same calls and the same entry texts.

#include "run/LibraryCalls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TDeviceEntry {
    uint32_t Index = 0;
    // UTF-8, e.g. "[3] DEV(8180)"; the index can be read back from it.
    std::string Text;
};

// Closes every device index 0 to 31, asks the library once for the present devices, and hands
// each supported one to OnEntry in ascending index order as soon as it is known, so an error
// raised midway leaves the entries handed over so far in the caller's list. Devices whose query
// fails or that are of another product are left out without a word.
void DiscoverDevices(TLibraryCalls& Library,
                     const std::function<void(const TDeviceEntry&)>& OnEntry);

// The list's entry text for a device: "[" index "] " name "(" product ID in upper-case hex, at
// least four digits ")". The name is Windows-1252 bytes, cut at its first zero byte.
std::string DeviceEntryText(uint32_t Index, uint32_t ProductID, std::string_view Name);
