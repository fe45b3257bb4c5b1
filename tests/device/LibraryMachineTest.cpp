#include "device/LibraryMachine.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

std::filesystem::path Fixture(const std::string& Name) {
    return std::filesystem::path(LIBRARY_MACHINE_FIXTURES) / Name;
}

struct TMachineCase {
    const char* File;
    TLibraryMachine Expected;
};

class LibraryMachineTest : public testing::TestWithParam<TMachineCase> {};

TEST_P(LibraryMachineTest, ReadsTheMachineFromTheHeader) {
    EXPECT_EQ(LibraryMachineName(LibraryMachineOfFile(Fixture(GetParam().File))),
              std::string(LibraryMachineName(GetParam().Expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LibraryMachineTest,
    testing::Values(TMachineCase{"x86.dll", TLibraryMachine::X86},
                    TMachineCase{"x64.dll", TLibraryMachine::X64},
                    TMachineCase{"arm64.dll", TLibraryMachine::OtherMachine},
                    // A program, not a library: the machine fits, the DLL mark is missing.
                    TMachineCase{"x64-program.exe", TLibraryMachine::NotADll},
                    // The header cut off after the machine field, before the characteristics.
                    TMachineCase{"truncated.dll", TLibraryMachine::NotADll},
                    TMachineCase{"no-signature.dll", TLibraryMachine::NotADll},
                    // The header's offset far past any header a linker writes (and past the
                    // file).
                    TMachineCase{"far-header.dll", TLibraryMachine::NotADll},
                    TMachineCase{"missing.dll", TLibraryMachine::NotADll}),
    [](const testing::TestParamInfo<TMachineCase>& Info) {
        std::string Name = Info.param.File;
        for (char& C : Name)
            if (!std::isalnum(static_cast<unsigned char>(C)))
                C = '_';
        return Name;
    });

TEST(LibraryMachine, ATooShortStartIsNoDll) {
    const uint8_t Start[] = {'M', 'Z', 0, 0};
    EXPECT_EQ(LibraryMachineOf(Start), TLibraryMachine::NotADll);
    EXPECT_EQ(LibraryMachineOf({}), TLibraryMachine::NotADll);
}

// A library this build made: on Windows a DLL of the build's own machine, elsewhere no DLL.
TEST(LibraryMachine, TellsTheBuildsOwnLibrary) {
    EXPECT_EQ(LibraryMachineName(LibraryMachineOfFile(SIMULATED_LIBRARY_PATH)),
              std::string(BUILD_LIBRARY_MACHINE));
}

} // namespace
