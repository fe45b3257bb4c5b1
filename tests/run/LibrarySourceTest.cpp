// Where the device library runs: hosted by default with the real questrovia-device-host found
// beside the program and nowhere else, in process when asked, the simulator always in process.

#include "run/LibrarySource.h"

#include "core/Exceptions.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifndef DEVICE_HOST_PATH
#error "DEVICE_HOST_PATH must name questrovia-device-host"
#endif
#ifndef SCRIPTED_LIBRARY_PATH
#error "SCRIPTED_LIBRARY_PATH must name the scripted device library"
#endif

namespace fs = std::filesystem;

namespace {

// A program file in Folder, named as the programs are there (".exe" on Windows).
std::string ProgramIn(const fs::path& Folder) {
    return (Folder / ("questrovia-record" + fs::path(DEVICE_HOST_PATH).extension().string()))
        .string();
}

TLibraryRequest Scripted(const std::string& ProgramPath) {
    TLibraryRequest Request;
    Request.Path = SCRIPTED_LIBRARY_PATH;
    Request.ProgramPath = ProgramPath;
    return Request;
}

TEST(LibrarySource, ARealLibraryIsServedByTheHostBesideTheProgram) {
    TLibrarySource Source(Scripted(ProgramIn(fs::path(DEVICE_HOST_PATH).parent_path())));
    EXPECT_TRUE(Source.Hosted());
    EXPECT_FALSE(Source.IsSimulated());
    EXPECT_EQ(Source.Source(), SCRIPTED_LIBRARY_PATH);
    EXPECT_FALSE(Source.Crash());
    // Nothing to renew while the host serves; ended, it is lost, and renewed it serves again.
    Source.End();
    ASSERT_TRUE(Source.Crash());
    EXPECT_EQ(Source.Crash()->How, "ended by the program");
    Source.Renew();
    EXPECT_FALSE(Source.Crash());
    EXPECT_EQ(Source.Table().GetDevices(), 0u);
}

TEST(LibrarySource, InProcessOnRequestAndTheSimulatorAlways) {
    TLibraryRequest Request = Scripted(ProgramIn(fs::path(DEVICE_HOST_PATH).parent_path()));
    Request.InProcess = true;
    const TLibrarySource InProcess(Request);
    EXPECT_FALSE(InProcess.Hosted());
    EXPECT_EQ(InProcess.Source(), SCRIPTED_LIBRARY_PATH);
    EXPECT_FALSE(InProcess.Crash());

    TLibraryRequest Simulated;
    Simulated.Simulated = true;
    const TLibrarySource Simulator(Simulated);
    EXPECT_FALSE(Simulator.Hosted());
    EXPECT_TRUE(Simulator.IsSimulated());
}

// The host is never taken from the current folder, nor from PATH: a program in a folder without
// one is told so, even when the current folder holds one.
TEST(LibrarySource, AHostNotBesideTheProgramIsNotLookedForElsewhere) {
    const TScratchDir Dir;
    const fs::path Here = fs::current_path();
    fs::current_path(fs::path(DEVICE_HOST_PATH).parent_path());
    std::string Message;
    try {
        const TLibrarySource Source(Scripted(ProgramIn(Dir.Path())));
    } catch (const Exception& Failure) {
        Message = Failure.Message();
    }
    fs::current_path(Here);
    EXPECT_TRUE(Message.starts_with("The device host questrovia-device-host is not installed "
                                    "beside the program"))
        << Message;
    EXPECT_EQ(DeviceHostBeside(ProgramIn(Dir.Path()), ""), "");
    EXPECT_EQ(DeviceHostBeside(ProgramIn(Dir.Path()), "x86"), "");
    EXPECT_EQ(fs::path(DeviceHostBeside(ProgramIn(fs::path(DEVICE_HOST_PATH).parent_path()), "")),
              fs::path(DEVICE_HOST_PATH));
}

} // namespace
