/*
 * Each test makes one TScriptedLibrary, which must be the only one alive. It then calls through
 * Table() as the program would, and checks Calls or the outputs written.
 */
#include "device/ScriptedLibrary.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

// The window tests rely on the scripted library recording faithfully and answering exactly as
// scripted, including answers no sound library would give.

TEST(ScriptedLibrary, RecordsEveryCallWithItsArguments) {
    TScriptedLibrary Script;
    const auto& Lib = Script.Table();
    Lib.VORDAX_CloseDevice(7);
    Lib.VORDAX_ClearFIFO(0xFFFFFFFFu, 0);
    uint8_t Config[2] = {1, 7};
    uint32_t ConfigSize = 2;
    Lib.ADC_SetConfig(3, Config, &ConfigSize);
    Lib.ADC_BulkContinuousRingStart(3, 0x4000000, 2048);
    TScanRecord Scans[42] = {};
    uint32_t Count = 42;
    Lib.ADC_ReadData(3, Config, &Count, Scans, 0.1);
    uint32_t IOStatus = 0;
    Lib.ADC_BulkContinuousEnd(3, &IOStatus);

    EXPECT_EQ(Script.CallNames(),
              (std::vector<std::string>{"VORDAX_CloseDevice", "VORDAX_ClearFIFO", "ADC_SetConfig",
                                        "ADC_BulkContinuousRingStart", "ADC_ReadData",
                                        "ADC_BulkContinuousEnd"}));
    EXPECT_EQ(Script.Calls[0].Args, (std::vector<uint64_t>{7}));
    // An index of 0xFFFFFFFF is stored widened to 64 bits, so it stays distinct from
    // ScriptedNullPointer.
    EXPECT_EQ(Script.Calls[1].Args, (std::vector<uint64_t>{0xFFFFFFFFu, 0}));
    EXPECT_EQ(Script.Calls[2].Args, (std::vector<uint64_t>{3, 2}));
    EXPECT_EQ(Script.Calls[2].Config, (std::vector<uint8_t>{1, 7}));
    EXPECT_EQ(Script.Calls[3].Args, (std::vector<uint64_t>{3, 0x4000000, 2048}));
    EXPECT_EQ(Script.Calls[4].Args, (std::vector<uint64_t>{3, 42}));
    EXPECT_EQ(Script.Calls[4].Timeout, 0.1);
    // IOStatus held 0 before the call, so Args records 0, not the null marker.
    EXPECT_EQ(Script.Calls[5].Args, (std::vector<uint64_t>{3, 0}));
    EXPECT_EQ(Count, 0u) << "an empty script reads nothing";
    EXPECT_EQ(IOStatus, 0u) << "an unset I/O status is left untouched";
}

TEST(ScriptedLibrary, AnswersDeviceQueriesAsScripted) {
    TScriptedLibrary Script;
    Script.Mask = 0b1101;
    Script.Devices = {{.Index = 0, .Name = "Alpha"},
                      {.Index = 2, .ProductID = 0x1234, .Name = "Beta", .QueryStatus = 9},
                      {.Index = 3, .Name = std::string(400, 'x'), .ReportedNameLength = 300}};
    const auto& Lib = Script.Table();
    EXPECT_EQ(Lib.GetDevices(), 0b1101u);

    char Name[256];
    uint32_t ProductID = 0, NameSize = 256;
    EXPECT_EQ(Lib.QueryDeviceInfo(0, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    // The device at index 0 keeps the default ProductID.
    EXPECT_EQ(ProductID, VORDAX_PRODUCT_ID);
    // NameSize becomes the name's own length, 5, since no ReportedNameLength is scripted. No
    // terminator is written, hence the explicit length.
    EXPECT_EQ(std::string(Name, NameSize), "Alpha");
    EXPECT_TRUE(Script.Calls.back().NullExtras);
    EXPECT_EQ(Script.Calls.back().Args, (std::vector<uint64_t>{0, 256}));

    NameSize = 256;
    EXPECT_EQ(Lib.QueryDeviceInfo(2, &ProductID, &NameSize, Name, nullptr, nullptr), 9u);
    EXPECT_EQ(ProductID, 0x1234u);

    NameSize = 256;
    EXPECT_EQ(Lib.QueryDeviceInfo(3, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    EXPECT_EQ(NameSize, 300u) << "only 256 bytes were copied, but the length is as scripted";

    uint32_t Extra = 0;
    // Index 1 has no entry in Devices, so the query fails with 1. One non-null extra output clears
    // NullExtras.
    EXPECT_EQ(Lib.QueryDeviceInfo(1, &ProductID, &NameSize, Name, &Extra, nullptr), 1u)
        << "a bit in the mask without a scripted device fails";
    EXPECT_FALSE(Script.Calls.back().NullExtras);
}

TEST(ScriptedLibrary, ReadsDeliverAtMostTheCapacityButReportTheScriptedCount) {
    TScriptedLibrary Script;
    Script.Reads.push_back({.Status = 0, .Scans = std::vector<TScanRecord>(50, {1, 2, 3})});
    Script.Reads.push_back(
        {.Status = 4, .Scans = std::vector<TScanRecord>(2, {5, 6, 7}), .ReportedCount = 50});
    const auto& Lib = Script.Table();
    // One spare record after the caller's capacity shows any write beyond it.
    TScanRecord Scans[43] = {};
    uint32_t Count = 42;
    EXPECT_EQ(Lib.ADC_ReadData(0, nullptr, &Count, Scans, 0.1), 0u);
    // 50 scripted scans into a capacity of 42: 42 are written, and with no ReportedCount, 42 is
    // reported.
    EXPECT_EQ(Count, 42u);
    // The expected 3 is the third value of each scripted record {1, 2, 3}.
    EXPECT_EQ(Scans[41].Ticks, 3);
    EXPECT_EQ(Scans[42].Ticks, 0) << "wrote beyond the capacity";

    Count = 42;
    EXPECT_EQ(Lib.ADC_ReadData(0, nullptr, &Count, Scans, 0.1), 4u);
    // Only 2 scans are written, yet the scripted 50 is reported along with status 4.
    EXPECT_EQ(Count, 50u);
    EXPECT_EQ(Scans[1].Ticks, 7);
    // Scans[2] still holds a record from the first read.
    EXPECT_EQ(Scans[2].Ticks, 3) << "only the scripted scans are written";
}

TEST(ScriptedLibrary, EndWritesTheScriptedIOStatus) {
    TScriptedLibrary Script;
    Script.EndStatus = 0;
    Script.EndIOStatus = 0xFFFFFFFFu;
    uint32_t IOStatus = 0;
    EXPECT_EQ(Script.Table().ADC_BulkContinuousEnd(0, &IOStatus), 0u);
    EXPECT_EQ(IOStatus, 0xFFFFFFFFu);
}

TEST(ScriptedLibrary, OnlyOneScriptAtATime) {
    TScriptedLibrary Script;
    // The first script stays current after the second construction throws.
    EXPECT_THROW(TScriptedLibrary Second, std::logic_error);
}
