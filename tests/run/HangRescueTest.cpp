// The one rescue both programs run when a device library call does not return after a stop was
// asked for: what it says and when, what the log keeps, and the status the process ends with.
// The rescue ends the process, so each case runs in a child of the test (a death test).

#include "run/HangRescue.h"

#include "core/CsvFormat.h"
#include "device/ScriptedLibrary.h"
#include "support/ScratchDir.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using namespace std::chrono_literals;

namespace {

struct TRescueCase {
    const char* Name;
    bool Logged;
    // What the child says on standard error, from the hook before the log is closed on.
    const char* Told;
};

// Two ticks of a run, then the rescue, telling on standard error.
[[noreturn]] void TickThenRescue(const TVordaxLibrary& Library, const TStartOptions& Options) {
    TAcquisition Acquisition(Library);
    Acquisition.Start(Options);
    Acquisition.Tick('.');
    Acquisition.Tick('.');
    const TLibraryCalls::TInside Hung{"ADC_ReadData", TLibraryCalls::TClock::now() - 7s};
    RescueHungRun(
        Acquisition, Hung,
        [&] {
            std::fprintf(stderr, "Saving with%s writer. ",
                         Acquisition.LogThread() ? " the" : " no");
        },
        [](const std::string& Line) { std::fprintf(stderr, "%s", Line.c_str()); });
}

class HangRescue : public ::testing::TestWithParam<TRescueCase> {};

// Rows of several ticks still gathered for the writer are saved as well; the hook before the
// closing sees the writer still there, and the line comes once the file is closed.
TEST_P(HangRescue, SavesTheLogThenSaysWhichCallHungAndEndsWithStatusSix) {
    TScratchDir Scratch;
    const std::string Path = Scratch.File("run.csv");
    TScriptedLibrary Library;
    Library.Reads = {{0, {{0.5, -1, 32}, {0.25, -2, 64}}}, {0, {{0.125, -3, 96}}}};
    TStartOptions Options;
    Options.DeviceIndex = 0;
    Options.TicksPerText = 6;
    if (GetParam().Logged) {
        Options.Naming = TLogNaming::GivenName;
        Options.GivenName = Path;
    }

    EXPECT_EXIT(TickThenRescue(Library.Table(), Options), ::testing::ExitedWithCode(6),
                GetParam().Told);
    // Every row the child read, though none had reached the writer yet.
    if (GetParam().Logged) {
        EXPECT_EQ(ReadFile(Path), CsvHeader('.') + "1,0.5,-1\r\n2,0.25,-2\r\n3,0.125,-3\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HangRescue,
    ::testing::Values(
        TRescueCase{"Logged", true,
                    "^Saving with the writer\\. The device library's ADC_ReadData has not returned "
                    "since .* \\(7\\.0 s ago\\); the program ends, its log closed with 3 rows in "
                    ".*run\\.csv\\.$"},
        TRescueCase{"WithoutALog", false,
                    "^Saving with no writer\\. The device library's ADC_ReadData has not "
                    "returned since .* \\(7\\.0 s ago\\); the program ends\\.$"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
