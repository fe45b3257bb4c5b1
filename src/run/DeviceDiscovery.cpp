#include "run/DeviceDiscovery.h"

#include "core/Windows1252.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

constexpr uint32_t DeviceSlots = 32;
constexpr uint32_t NameCapacity = 256;

} // namespace

std::string DeviceEntryText(uint32_t Index, uint32_t ProductID, std::string_view Name) {
    // A zero inside the name ends it, as a C string would: names padded with zeros up to the
    // length they report show plainly.
    Name = Name.substr(0, Name.find('\0'));
    char Product[16];
    std::snprintf(Product, sizeof Product, "%04X", static_cast<unsigned>(ProductID));
    return "[" + std::to_string(Index) + "] " + Windows1252ToUtf8(Name) + "(" + Product + ")";
}

void DiscoverDevices(TLibraryCalls& Library,
                     const std::function<void(const TDeviceEntry&)>& OnEntry) {
    for (uint32_t Index = 0; Index < DeviceSlots; ++Index)
        Library.CloseDevice(Index);
    const uint32_t Mask = Library.GetDevices();
    for (uint32_t Index = 0; Index < DeviceSlots; ++Index) {
        if ((Mask & (1u << Index)) == 0)
            continue;
        char Name[NameCapacity] = {};
        uint32_t ProductID = 0;
        uint32_t NameLength = NameCapacity;
        if (Library.QueryDeviceInfo(Index, &ProductID, &NameLength, Name, nullptr, nullptr) != 0 ||
            ProductID != VORDAX_PRODUCT_ID)
            continue;
        // A library that claims a longer name than the buffer holds gets no read past it.
        const std::string_view Bytes(Name, std::min(NameLength, NameCapacity));
        OnEntry({Index, DeviceEntryText(Index, ProductID, Bytes)});
    }
}
