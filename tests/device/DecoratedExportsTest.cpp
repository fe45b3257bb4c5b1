// The loader on a DLL whose exports carry only stdcall's decorated names, as 32-bit device
// libraries' do (DecoratedExports.cpp): each function is found under its name and argument size.

#include "device/DeviceLibrary.h"
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DecoratedExports, EachFunctionIsFoundUnderItsDecoratedNameWithItsArgumentSize) {
    TDynamicLibrary Library;
    ASSERT_TRUE(Library.Open(DECORATED_LIBRARY_PATH)) << Library.Error();
    struct TCase {
        const char* Name;
        unsigned Bytes;
        bool Found;
    };
    const TCase Cases[] = {
        {"VORDAX_CloseDevice", 4, true}, // exported as _VORDAX_CloseDevice@4
        {"GetDevices", 0, true},
        {"ADC_ReadData", 24, true}, // exported as ADC_ReadData@24
        {"ADC_BulkContinuousEnd", 8, true},
        {"ADC_ReadData", 20, false}, // the size is part of the name
        {"VORDAX_CloseDevice", 8, false},
        {"ADC_Missing", 4, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Name << " " << Case.Bytes);
        EXPECT_EQ(Library.Function(Case.Name, Case.Bytes) != nullptr, Case.Found);
    }
}

TEST(DecoratedExports, TheWholeTableResolvesAndServesARun) {
    const TDeviceLibrary Library = LoadDeviceLibraryAt(DECORATED_LIBRARY_PATH);
    ASSERT_FALSE(Library.IsSimulated()) << Library.Problem();
    const TVordaxLibrary& Lib = Library.Table();
    ASSERT_EQ(Lib.GetDevices(), 1u);
    char Name[256];
    uint32_t ProductID = 0, NameSize = 256;
    ASSERT_EQ(Lib.QueryDeviceInfo(0, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    EXPECT_EQ(std::string(Name, NameSize), "Simulated device");
    uint8_t Config[2] = {3, 4};
    uint32_t Size = 2;
    EXPECT_EQ(Lib.ADC_SetConfig(0, Config, &Size), 0u);
    EXPECT_EQ(Lib.ADC_BulkContinuousRingStart(0, 0x4000000, 2048), 0u);
    uint32_t IOStatus = 1;
    EXPECT_EQ(Lib.ADC_BulkContinuousEnd(0, &IOStatus), 0u);
    EXPECT_EQ(IOStatus, 0u);
}

} // namespace
