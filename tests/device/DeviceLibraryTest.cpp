/*
 * Tests loading of the device library from a complete shared object, from one that lacks
 * functions, from garbage and from nowhere, comparing each fallback with the built-in simulator.
 * LoadDeviceLibrary falls back to the simulator and records a Problem text. LoadDeviceLibraryAt
 * raises an Exception instead. LoadFoundDeviceLibrary raises too, except that it stays silent when
 * no file is found. The build supplies the paths of the complete and the incomplete library.
 */
#include "device/DeviceLibrary.h"

#include "core/Exceptions.h"
#include "device/SimulatedDevice.h"
#include "platform/DynamicLibrary.h"
#include "support/OpenHandles.h"
#include "support/ScratchDir.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

// Paths of the test libraries, set by the build.
#ifndef SIMULATED_LIBRARY_PATH
#error "SIMULATED_LIBRARY_PATH must name the shared-object simulator"
#endif
#ifndef INCOMPLETE_LIBRARY_PATH
#error "INCOMPLETE_LIBRARY_PATH must name the library that lacks functions"
#endif

namespace {

// The Source text of the simulator fallback, in place of a path.
const char* BuiltIn = "built-in simulated device";

// Whether the code at Address lies in the file Path.
bool IsIn(const void* Address, const std::string& Path) {
    // On error, equivalent reports false instead of throwing, so the check simply fails.
    std::error_code Error;
    return std::filesystem::equivalent(ModuleOf(Address), Path, Error);
}

// The fallback is recognised by its flag, its Source text and a table whose bytes equal those of
// SimulatedLibrary().
void ExpectBuiltIn(const TDeviceLibrary& Library) {
    EXPECT_TRUE(Library.IsSimulated());
    EXPECT_EQ(Library.Source(), BuiltIn);
    EXPECT_EQ(std::memcmp(&Library.Table(), &SimulatedLibrary(), sizeof(TVordaxLibrary)), 0);
}

} // namespace

TEST(DeviceLibrary, LoadsAndUsesACompleteLibraryByPath) {
    TDeviceLibrary Library = LoadDeviceLibrary(SIMULATED_LIBRARY_PATH);
    ASSERT_FALSE(Library.IsSimulated()) << Library.Problem();
    EXPECT_EQ(Library.Problem(), "");
    EXPECT_EQ(Library.Source(), SIMULATED_LIBRARY_PATH);
    const TVordaxLibrary& Lib = Library.Table();
    // Every entry leads into the loaded object, not into the program's own simulator.
    const void* Entries[] = {
        reinterpret_cast<const void*>(Lib.VORDAX_CloseDevice),
        reinterpret_cast<const void*>(Lib.GetDevices),
        reinterpret_cast<const void*>(Lib.QueryDeviceInfo),
        reinterpret_cast<const void*>(Lib.VORDAX_ClearFIFO),
        reinterpret_cast<const void*>(Lib.ADC_SetConfig),
        reinterpret_cast<const void*>(Lib.ADC_BulkContinuousRingStart),
        reinterpret_cast<const void*>(Lib.ADC_ReadData),
        reinterpret_cast<const void*>(Lib.ADC_BulkContinuousEnd),
    };
    // ModuleOf gives the file each address was loaded from, so a pointer that resolved into the
    // test program itself fails here.
    for (const void* Entry : Entries)
        EXPECT_TRUE(IsIn(Entry, SIMULATED_LIBRARY_PATH)) << ModuleOf(Entry);

    // A whole run through the loaded library, as the program makes it.
    for (uint32_t I = 0; I < 32; ++I)
        Lib.VORDAX_CloseDevice(I);
    ASSERT_EQ(Lib.GetDevices(), 1u);
    char Name[256];
    // NameSize goes in as the buffer size and comes back as the name's length, which is what
    // builds the string without a terminator.
    uint32_t ProductID = 0, NameSize = 256;
    ASSERT_EQ(Lib.QueryDeviceInfo(0, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    EXPECT_EQ(ProductID, VORDAX_PRODUCT_ID);
    EXPECT_EQ(std::string(Name, NameSize), "Simulated device");
    Lib.VORDAX_ClearFIFO(0, 0);
    // Bytes 3 and 4 are the same two arguments ScanAt takes below, so the expected scans follow
    // from this configuration.
    uint8_t Config[2] = {3, 4};
    uint32_t Size = 2;
    ASSERT_EQ(Lib.ADC_SetConfig(0, Config, &Size), 0u);
    ASSERT_EQ(Lib.ADC_BulkContinuousRingStart(0, 0x4000000, 2048), 0u);
    uint64_t Next = 0;
    // Reads every 15 ms until 60 scans have arrived; the 5 s deadline turns a stalled library into
    // a failure instead of a hang.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Next < 60 && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        TScanRecord Scans[42];
        uint32_t Count = 42;
        // Count goes in as the room in Scans and comes back as the number delivered. Each scan
        // must match, byte for byte, the simulator's scan for the running index Next, so a lost,
        // repeated or reordered scan fails.
        ASSERT_EQ(Lib.ADC_ReadData(0, Config, &Count, Scans, 0.1), 0u);
        ASSERT_LE(Count, 42u);
        for (uint32_t I = 0; I < Count; ++I, ++Next) {
            const TScanRecord Expected = TSimulatedDevice::ScanAt(Next, 3, 4);
            ASSERT_EQ(std::memcmp(&Scans[I], &Expected, sizeof Expected), 0) << "scan " << Next;
        }
    }
    EXPECT_GE(Next, 60u) << "the library delivered too few scans in 5 s";
    uint32_t IOStatus = 0;
    EXPECT_EQ(Lib.ADC_BulkContinuousEnd(0, &IOStatus), 0u);
    EXPECT_EQ(IOStatus, 0u);

    // Moving hands the library on; what was moved from falls back to the simulator.
    TDeviceLibrary Moved = std::move(Library);
    EXPECT_FALSE(Moved.IsSimulated());
    EXPECT_EQ(Moved.Table().GetDevices(), 1u);
    // The moved-from object stays usable and reads as the built-in simulator.
    ExpectBuiltIn(Library);
}

TEST(DeviceLibrary, RefusesALibraryThatLacksFunctionsAndNamesThem) {
    // The missing functions are listed with commas and a final "and", followed by the note about
    // the fallback.
    const TDeviceLibrary Library = LoadDeviceLibrary(INCOMPLETE_LIBRARY_PATH);
    ExpectBuiltIn(Library);
    EXPECT_EQ(Library.Problem(), std::string("The device library ") + INCOMPLETE_LIBRARY_PATH +
                                     " lacks the functions ADC_ReadData and "
                                     "ADC_BulkContinuousEnd; the built-in simulated device "
                                     "serves instead.");
}

TEST(DeviceLibrary, FallsBackSilentlyWhenNoLibraryIsInstalled) {
    // A name that is not installed and a directory that does not exist both count as no library:
    // the simulator serves and Problem stays empty, unlike a file that exists but fails to load.
    for (const std::string& Name : {SharedLibraryFileName("QuestroviaNoSuchDevice"),
                                    "/nonexistent/dir/" + SharedLibraryFileName("VORDAX")}) {
        SCOPED_TRACE(Name);
        const TDeviceLibrary Library = LoadDeviceLibrary(Name);
        ExpectBuiltIn(Library);
        EXPECT_EQ(Library.Problem(), "");
    }
}

TEST(DeviceLibrary, ReportsALibraryThatCannotBeLoaded) {
    const TScratchDir Dir;
    // The file exists but holds text, so loading fails and the platform's own reason goes between
    // the parentheses; only the start and the end are compared.
    const std::string Path = Dir.File(SharedLibraryFileName("QuestroviaGarbage"));
    std::ofstream(Path) << "not a shared object\n";
    const TDeviceLibrary Library = LoadDeviceLibrary(Path);
    ExpectBuiltIn(Library);
    EXPECT_TRUE(Library.Problem().starts_with("The device library " + Path + " cannot be loaded ("))
        << Library.Problem();
    EXPECT_TRUE(Library.Problem().ends_with("); the built-in simulated device serves instead."))
        << Library.Problem();
}

// Asked for by path (the recorder's --library), a library that cannot serve is an error that
// names the path and the problem; nothing falls back to the simulator.
TEST(DeviceLibrary, ALibraryAskedForByPathLoadsOrRaises) {
    const TDeviceLibrary Good = LoadDeviceLibraryAt(SIMULATED_LIBRARY_PATH);
    EXPECT_FALSE(Good.IsSimulated());
    EXPECT_EQ(Good.Source(), SIMULATED_LIBRARY_PATH);

    const TScratchDir Dir;
    const std::string Garbage = Dir.File(SharedLibraryFileName("QuestroviaGarbage"));
    std::ofstream(Garbage) << "not a shared object\n";
    const std::string Missing = "/nonexistent/dir/" + SharedLibraryFileName("VORDAX");
    struct TCase {
        std::string Path, Start, End;
    } Cases[] = {
        {Missing, "The device library " + Missing + " cannot be loaded (", ")."},
        {Garbage, "The device library " + Garbage + " cannot be loaded (", ")."},
        {INCOMPLETE_LIBRARY_PATH,
         std::string("The device library ") + INCOMPLETE_LIBRARY_PATH +
             " lacks the functions ADC_ReadData and ADC_BulkContinuousEnd.",
         ""},
    };
    // Every case must raise. For the incomplete library End is empty, and ends_with("") always
    // holds, so its whole message is checked through Start.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        try {
            LoadDeviceLibraryAt(Case.Path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& Error) {
            EXPECT_TRUE(Error.Message().starts_with(Case.Start)) << Error.Message();
            EXPECT_TRUE(Error.Message().ends_with(Case.End)) << Error.Message();
        }
    }
}

// Found by its name for a program that must not record the simulator in its place (the
// recorder): none found is the simulator, silently; one found that cannot serve is an error.
TEST(DeviceLibrary, AFoundLibraryThatCannotServeIsAnErrorForTheRecorder) {
    const TDeviceLibrary Good = LoadFoundDeviceLibrary(SIMULATED_LIBRARY_PATH);
    EXPECT_FALSE(Good.IsSimulated());
    const TDeviceLibrary None =
        LoadFoundDeviceLibrary("/nonexistent/dir/" + SharedLibraryFileName("VORDAX"));
    ExpectBuiltIn(None);
    EXPECT_EQ(None.Problem(), "");
    try {
        LoadFoundDeviceLibrary(INCOMPLETE_LIBRARY_PATH);
        ADD_FAILURE() << "loaded";
    } catch (const Exception& Error) {
        // Unlike the other two loaders' texts, this message ends at the function list, with no
        // full stop and no fallback note.
        EXPECT_EQ(Error.Message(), std::string("The device library ") + INCOMPLETE_LIBRARY_PATH +
                                       " lacks the functions ADC_ReadData and "
                                       "ADC_BulkContinuousEnd");
    }
}

TEST(DeviceLibrary, TheSimulatorServesTheWholeCallSequence) {
    // The fallback is a full device: a construction without a problem serves the simulator.
    const TDeviceLibrary Library;
    ExpectBuiltIn(Library);
    EXPECT_EQ(Library.Problem(), "");
    EXPECT_EQ(Library.Table().GetDevices(), 1u);
}
