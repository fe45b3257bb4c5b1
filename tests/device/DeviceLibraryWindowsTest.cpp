// Where a bare device library name is looked for on Windows: the program's folder, never the
// current one.

#include "device/DeviceLibrary.h"
#include "platform/DynamicLibrary.h"
#include "support/OpenHandles.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A bare name is looked for beside the program, never in the current folder: a DLL planted in
// the folder a user records into is not loaded. A name of this test's own keeps parallel tests
// apart.
TEST(LibrarySearch, BesideTheProgramYesInTheCurrentFolderNever) {
    const TScratchDir Dir;
    const fs::path OldDir = fs::current_path();
    const std::string Stem = "QuestroviaPlanted" + Dir.Path().filename().string();
    const std::string Name = SharedLibraryFileName(Stem);
    fs::copy_file(SIMULATED_LIBRARY_PATH, Dir.Path() / Name);
    fs::current_path(Dir.Path());
    const TDeviceLibrary FromCurrent = LoadDeviceLibrary(Name);
    EXPECT_TRUE(FromCurrent.IsSimulated()) << FromCurrent.Source();
    EXPECT_EQ(FromCurrent.Problem(), ""); // not found, so silently the built-in device

    const fs::path Beside = ProgramFolder() / Name;
    fs::copy_file(SIMULATED_LIBRARY_PATH, Beside);
    {
        const TDeviceLibrary FromProgram = LoadDeviceLibrary(Name);
        EXPECT_FALSE(FromProgram.IsSimulated()) << FromProgram.Problem();
        std::error_code Error;
        EXPECT_TRUE(fs::equivalent(FromProgram.Source(), Beside, Error)) << FromProgram.Source();
    }
    fs::remove(Beside);
    fs::current_path(OldDir);
}

} // namespace
