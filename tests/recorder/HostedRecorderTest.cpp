// questrovia-record on the scripted library served by questrovia-device-host, as it is by default:
// the same file and the same calls as with the library in process, and a library that crashes or
// hangs ends the host and the run, never the recorder.

#include "recorder/RecorderChild.h"

#include <gtest/gtest.h>
#include <sstream>

#ifndef SCRIPTED_LIBRARY_PATH
#error "SCRIPTED_LIBRARY_PATH must name the scripted device library"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One device, then Reads reads of two scans each with rising time stamps; Tail ends the script
// ("crash ADC_ReadData 30", say).
std::string Script(int Reads, const std::string& Tail = {}) {
    std::ostringstream Text;
    Text << "mask 1\ndevice 0 0x8180 0 - Scripted device\n";
    for (int I = 0; I < Reads; ++I)
        Text << "read 0 - " << 0.001 * I << " " << -0.002 * I << " " << 40000 * (2 * I) << " "
             << 0.5 << " " << 0.25 << " " << 40000 * (2 * I + 1) << "\n";
    Text << Tail;
    return Text.str();
}

class HostedRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "forks from a process with threads";
#endif
        std::string Template = (fs::path(::testing::TempDir()) / "hosted-XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        FDir = Template;
    }
    void TearDown() override {
        if (!FDir.empty())
            fs::remove_all(FDir);
    }

    // Runs the recorder on Text in the folder Name and returns its exit status (none when it
    // did not end by itself in time); the file, the call log and standard error stay there.
    std::optional<int> Record(const std::string& Name, const std::string& Text,
                              std::vector<std::string> Args) {
        const fs::path Dir = FDir / Name;
        fs::create_directories(Dir);
        std::ofstream(Dir / "script") << Text;
        Args.insert(Args.begin(), {"--library", SCRIPTED_LIBRARY_PATH, "-o", "run.csv", "-q"});
        TRecorder Recorder(Dir, Args, -1,
                           {"QUESTROVIA_TEST_SCRIPT=" + (Dir / "script").string(),
                            "QUESTROVIA_TEST_CALL_LOG=" + (Dir / "calls").string()});
        // Generous: a loaded machine, and a hang that takes the watch's five seconds.
        const std::optional<int> Status = Recorder.Wait(60s);
        FMessages = Recorder.Messages();
        return Status;
    }

    fs::path FDir;
    std::string FMessages;
};

TEST_F(HostedRecorder, WritesTheSameFileWithTheSameCallsAsInProcess) {
    const std::string Text = Script(40);
    ASSERT_EQ(Record("hosted", Text, {"-n", "60"}), 0) << FMessages;
    ASSERT_EQ(Record("in-process", Text, {"-n", "60", "--library-in-process"}), 0) << FMessages;
    const std::string Hosted = ReadFile(FDir / "hosted" / "run.csv");
    EXPECT_EQ(std::count(Hosted.begin(), Hosted.end(), '\n'), 61);
    EXPECT_TRUE(Hosted == ReadFile(FDir / "in-process" / "run.csv"));
    const std::string Calls = ReadFile(FDir / "hosted" / "calls");
    EXPECT_NE(Calls.find("ADC_BulkContinuousEnd"), std::string::npos) << Calls;
    EXPECT_EQ(Calls, ReadFile(FDir / "in-process" / "calls"));
}

// A crash in the 31st read: the 30 reads before it are in the file, closed, and one line says
// where the library crashed and what the file holds; the end call was never made.
TEST_F(HostedRecorder, ACrashInsideReadDataEndsTheRunWithItsRowsSaved) {
    ASSERT_EQ(Record("crash", Script(30, "crash ADC_ReadData 30\n"), {}), 7) << FMessages;
    const std::string Log = ReadFile(FDir / "crash" / "run.csv");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 61) << Log;
    EXPECT_TRUE(Log.ends_with("\n")) << Log;
    EXPECT_TRUE(FMessages.ends_with(
        "questrovia-record: The device library crashed in ADC_ReadData (SIGSEGV); the run ended "
        "without ADC_BulkContinuousEnd; 60 rows in run.csv.\n"))
        << FMessages;
    const std::string Calls = ReadFile(FDir / "crash" / "calls");
    EXPECT_EQ(Calls.find("ADC_BulkContinuousEnd"), std::string::npos) << Calls;
}

// A read that never returns after the end of -t: the watch ends the host instead of the
// program, and the run ends as for a crash.
TEST_F(HostedRecorder, AHungReadEndsTheHostAndTheRunNotTheProgram) {
    const auto Began = std::chrono::steady_clock::now();
    ASSERT_EQ(Record("hang", Script(10, "hang ADC_ReadData 10\n"), {"-t", "1"}), 7) << FMessages;
    EXPECT_GE(std::chrono::steady_clock::now() - Began, 4500ms);
    const std::string Log = ReadFile(FDir / "hang" / "run.csv");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 21) << Log;
    EXPECT_TRUE(FMessages.ends_with(
        "questrovia-record: The device library did not answer in ADC_ReadData; the run ended "
        "without ADC_BulkContinuousEnd; 20 rows in run.csv.\n"))
        << FMessages;
}

} // namespace
