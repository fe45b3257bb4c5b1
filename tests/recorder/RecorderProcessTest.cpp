// questrovia-record as a user runs it: a child process on the built-in simulated device (or on the
// same simulator behind --library, when the test must know every scan it delivered), stopped by
// its limits, by signals and by a reader of its standard output that leaves.

#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"
#include "platform/ServiceManager.h"
#include "recorder/NotifySocket.h"
#include "recorder/RecorderChild.h"
#include "recorder/SimulatedLog.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef RECORDER_PATH
#error "RECORDER_PATH must name the questrovia-record program"
#endif
#ifndef LOGGING_LIBRARY_PATH
#error "LOGGING_LIBRARY_PATH must name the simulator that logs its calls"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class RecorderProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string Template = (fs::path(::testing::TempDir()) / "record-XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        FDir = Template;
    }
    void TearDown() override { fs::remove_all(FDir); }

    fs::path FDir;
};

TEST_F(RecorderProcess, ScansLimitGivesExactlyThatManyConsecutiveRows) {
    TRecorder Recorder(FDir, {"-n", "2500", "-o", "run.csv"});
    ASSERT_TRUE(Recorder.Started());
    EXPECT_EQ(Recorder.Wait(20s), 0) << Recorder.Messages();
    EXPECT_TRUE(ReadFile(FDir / "run.csv") == SimulatedLog(2500))
        << "not scans 0 to 2499 of the simulator, each once, in order";
    EXPECT_TRUE(Recorder.Messages().ends_with("Stopped.\nLogged to 2499000\u00B5s.\n"
                                              "2500 rows written to run.csv.\n"))
        << Recorder.Messages();
}

TEST_F(RecorderProcess, DurationStopsAfterThatLongOfRecording) {
    const auto Began = std::chrono::steady_clock::now();
    TRecorder Recorder(FDir, {"-t", "2s", "-o", "run.csv"});
    EXPECT_EQ(Recorder.Wait(20s), 0) << Recorder.Messages();
    const auto Took = std::chrono::steady_clock::now() - Began;
    EXPECT_GE(Took, 2s);
    const std::string Log = ReadFile(FDir / "run.csv");
    const uint64_t Rows = RowsIn(Log);
    // 1,000 scans a second; what accrued after the last read before the end is not read, as at
    // the window's Stop.
    EXPECT_GE(Rows, 1900u);
    EXPECT_LE(Rows, 2050u);
    EXPECT_TRUE(Log == SimulatedLog(Rows)) << "not consecutive scans from the first";
}

struct TSignalCase {
    const char* Name;
    int Signal;
};

class RecorderSignal : public RecorderProcess, public ::testing::WithParamInterface<TSignalCase> {};

// Stopped from outside mid-run: the device is told to end, and the file holds every scan it
// delivered before, in order, whole; exit status 0.
TEST_P(RecorderSignal, StopsTheRunAndKeepsEveryRowTheDeviceDelivered) {
    const fs::path Calls = FDir / "calls.log";
    TRecorder Recorder(FDir, {"--library", LOGGING_LIBRARY_PATH, "-o", "run.csv", "-q"}, -1,
                       {"QUESTROVIA_TEST_CALL_LOG=" + Calls.string()});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    std::this_thread::sleep_for(300ms);
    Recorder.Signal(GetParam().Signal);
    ASSERT_EQ(Recorder.Wait(10s), 0) << Recorder.Messages();

    std::istringstream Lines(ReadFile(Calls));
    std::vector<std::string> Names;
    uint64_t Delivered = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.starts_with("read ")) {
            Delivered += std::stoull(Line.substr(5));
            if (Names.back() != "read")
                Names.push_back("read");
        } else {
            Names.push_back(Line);
        }
    }
    EXPECT_EQ(Names, (std::vector<std::string>{"clear", "config 1 1", "start", "read", "end 0 0"}));
    EXPECT_GE(Delivered, 200u);
    EXPECT_TRUE(ReadFile(FDir / "run.csv") == SimulatedLog(Delivered))
        << "the file is not every delivered scan, in order, whole: " << Delivered << " delivered";
    EXPECT_TRUE(
        Recorder.Messages().ends_with(std::to_string(Delivered) + " rows written to run.csv.\n"))
        << Recorder.Messages();
}

INSTANTIATE_TEST_SUITE_P(Signals, RecorderSignal,
                         ::testing::Values(TSignalCase{"SIGINT", SIGINT},
                                           TSignalCase{"SIGTERM", SIGTERM},
                                           TSignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A signal the recorder was started with ignored (nohup, a job in the background of a script)
// stays ignored, as with every Unix tool; the others still stop it cleanly.
TEST_P(RecorderSignal, IgnoredAtTheStartStaysIgnored) {
    TRecorder Recorder(FDir, {"-o", "run.csv", "-q"}, -1, {}, {GetParam().Signal});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    std::this_thread::sleep_for(200ms);
    Recorder.Signal(GetParam().Signal);
    EXPECT_EQ(Recorder.Wait(1500ms), std::nullopt) << "stopped by an ignored signal";
    Recorder.Signal(GetParam().Signal == SIGTERM ? SIGINT : SIGTERM);
    ASSERT_EQ(Recorder.Wait(10s), 0) << Recorder.Messages();
    const std::string Log = ReadFile(FDir / "run.csv");
    EXPECT_GE(RowsIn(Log), 1500u);
    EXPECT_TRUE(Log == SimulatedLog(RowsIn(Log))) << "not consecutive scans from the first";
}

// A second recorder told to replace the log that a first one is writing: it is refused before it
// touches the device, and the first run's file keeps every row.
TEST_F(RecorderProcess, ASecondRunCannotReplaceARunningLog) {
    TRecorder First(FDir, {"-t", "3", "-o", "same.csv", "-q"});
    ASSERT_TRUE(First.WaitForLine("Started.")) << First.Messages();
    std::this_thread::sleep_for(500ms);
    const fs::path Calls = FDir / "calls.log";
    TRecorder Second(FDir,
                     {"--library", LOGGING_LIBRARY_PATH, "-n", "10", "-o", "same.csv", "--force"},
                     -1, {"QUESTROVIA_TEST_CALL_LOG=" + Calls.string()});
    EXPECT_EQ(Second.Wait(10s), 3) << Second.Messages();
    EXPECT_TRUE(Second.Messages().ends_with(
        "questrovia-record: Cannot create file same.csv: another run is writing it\n"))
        << Second.Messages();
    EXPECT_FALSE(fs::exists(Calls)) << "the second run reached the device: " << ReadFile(Calls);
    EXPECT_EQ(First.Wait(10s), 0) << First.Messages();
    const std::string Log = ReadFile(FDir / "same.csv");
    EXPECT_GE(RowsIn(Log), 2900u);
    EXPECT_TRUE(Log == SimulatedLog(RowsIn(Log))) << "the first run's log lost rows";
}

// Every scan a call log says the device delivered, and whether a function hung.
struct TCallLog {
    uint64_t Delivered = 0;
    std::vector<std::string> Hung;
};

TCallLog ReadCallLog(const fs::path& Path) {
    std::istringstream Lines(ReadFile(Path));
    TCallLog Log;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.starts_with("read "))
            Log.Delivered += std::stoull(Line.substr(5));
        else if (Line.starts_with("hang "))
            Log.Hung.push_back(Line.substr(5));
    }
    return Log;
}

struct THangCase {
    const char* Name;
    const char* Hang; // QUESTROVIA_TEST_HANG
    std::vector<std::string> Args;
    bool Signal;        // a SIGINT half a second after the hang begins
    uint64_t Scans = 0; // -n, when given: the rows the file must hold
};

class RecorderHang : public RecorderProcess, public ::testing::WithParamInterface<THangCase> {};

// A device library call that never returns once the recorder is to stop (a signal, the end of
// -t or -n): five seconds after that call began, the recorder hands every row it read to the
// writer, closes the file, says which call hung and exits with status 6, never killed by a signal
// and never losing a delivered scan; a service manager hears that it is stopping.
TEST_P(RecorderHang, EndsWithTheLogSavedAndStatusSix) {
    const fs::path Calls = FDir / "calls.log";
    const TNotifySocket Manager((FDir / "notify").string());
    ASSERT_TRUE(Manager.Ready());
    // In process: a hosted library's hang ends only its host (HostedRecorderTest).
    std::vector<std::string> Args = {
        "--library", LOGGING_LIBRARY_PATH, "--library-in-process", "-o", "run.csv", "-q"};
    Args.insert(Args.end(), GetParam().Args.begin(), GetParam().Args.end());
    TRecorder Recorder(FDir, Args, -1,
                       {"QUESTROVIA_TEST_CALL_LOG=" + Calls.string(),
                        std::string("QUESTROVIA_TEST_HANG=") + GetParam().Hang});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    while (ReadCallLog(Calls).Hung.empty())
        std::this_thread::sleep_for(10ms);
    const auto HungAt = std::chrono::steady_clock::now();
    if (GetParam().Signal) {
        std::this_thread::sleep_for(500ms);
        Recorder.Signal(SIGINT);
        Recorder.Signal(SIGINT); // a second one changes nothing about a held thread
    }
    ASSERT_EQ(Recorder.Wait(15s), 6) << Recorder.Messages();
    const auto Took = std::chrono::steady_clock::now() - HungAt;
    EXPECT_GE(Took, 4500ms);
    EXPECT_LT(Took, 7s);

    const TCallLog Log = ReadCallLog(Calls);
    const std::string Hang = GetParam().Hang;
    const std::string Function = Hang.substr(0, Hang.find(':'));
    EXPECT_EQ(Log.Hung, std::vector<std::string>{Function});
    EXPECT_GE(Log.Delivered, 400u);
    // With -n the last read may bring more than the run takes.
    const uint64_t Rows = GetParam().Scans ? GetParam().Scans : Log.Delivered;
    EXPECT_TRUE(ReadFile(FDir / "run.csv") == SimulatedLog(Rows))
        << "the file is not every delivered scan, in order, whole: " << Log.Delivered;
    const std::string Expected =
        "questrovia-record: The device library's " + Function + " has not returned since ";
    EXPECT_NE(Recorder.Messages().find(Expected), std::string::npos) << Recorder.Messages();
    EXPECT_TRUE(Recorder.Messages().ends_with(", its log closed with " + std::to_string(Rows) +
                                              " rows in run.csv.\n"))
        << Recorder.Messages();
    if (TServiceManager().Supervised()) {
        const std::vector<std::string> Heard = Manager.Messages();
        ASSERT_FALSE(Heard.empty());
        EXPECT_TRUE(Heard.back().starts_with("STOPPING=1\nSTATUS=Stopping: ")) << Heard.back();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RecorderHang,
    ::testing::Values(
        THangCase{"ReadThenSignal", "ADC_ReadData:1000", {}, true},
        THangCase{"ReadBeforeTheDuration", "ADC_ReadData:1000", {"-t", "2"}, false},
        THangCase{"EndAfterTheScanLimit", "ADC_BulkContinuousEnd:0", {"-n", "500"}, false, 500}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TFoundLibraryCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Messages; // how standard error begins, FOUND standing for the library's path
    bool Recorded;        // whether the simulator's rows are in run.csv
};

class RecorderFoundLibrary : public RecorderProcess,
                             public ::testing::WithParamInterface<TFoundLibraryCase> {};

// A device library found along the search path that cannot serve: a recorder left alone must not
// record the simulator in its place unless told to, and it names the library by its clean path,
// not as the loader pieced it together from the search path ("sub/../lib").
TEST_P(RecorderFoundLibrary, IsRefusedUnlessTheSimulatorIsAskedFor) {
    fs::create_directories(FDir / "lib");
    fs::create_directories(FDir / "sub");
    fs::create_symlink(INCOMPLETE_LIBRARY_PATH, FDir / "lib" / "libVORDAX.so");
    std::vector<std::string> Args = {"-n", "20", "-o", "run.csv", "-q"};
    Args.insert(Args.end(), GetParam().Args.begin(), GetParam().Args.end());
    TRecorder Recorder(FDir, Args, -1,
                       {"LD_LIBRARY_PATH=" + (FDir / "sub" / ".." / "lib").string()});
    EXPECT_EQ(Recorder.Wait(10s), GetParam().Status) << Recorder.Messages();
    std::string Expected = GetParam().Messages;
    if (const size_t At = Expected.find("FOUND"); At != std::string::npos)
        Expected.replace(At, 5, (FDir / "lib" / "libVORDAX.so").string());
    EXPECT_TRUE(Recorder.Messages().starts_with(Expected)) << Recorder.Messages();
    EXPECT_EQ(fs::exists(FDir / "run.csv"), GetParam().Recorded);
    if (GetParam().Recorded) {
        EXPECT_TRUE(ReadFile(FDir / "run.csv") == SimulatedLog(20));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderFoundLibrary,
    ::testing::Values(TFoundLibraryCase{"Refused",
                                        {},
                                        4,
                                        "questrovia-record: The device library FOUND lacks the "
                                        "functions ADC_ReadData and ADC_BulkContinuousEnd; not "
                                        "recording (--simulated records the built-in simulated "
                                        "device instead)\n",
                                        false},
                      TFoundLibraryCase{"SimulatorAskedFor", {"--simulated"}, 0, "Starting", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// `questrovia-record -o - | head -n 5`: head takes the header and four rows and leaves; the
// recorder notices at its next write, stops as for a signal, says nothing about the closed output
// and exits with 0.
TEST_F(RecorderProcess, StandardOutputIntoHeadEndsCleanly) {
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
    const auto Began = std::chrono::steady_clock::now();
    TRecorder Recorder(FDir, {"-o", "-", "-t", "20"}, Pipe[1]);
    close(Pipe[1]);
    std::string Head;
    for (int Lines = 0; Lines < 5;) {
        char C;
        ASSERT_EQ(read(Pipe[0], &C, 1), 1);
        Head += C;
        Lines += C == '\n';
    }
    close(Pipe[0]);
    EXPECT_EQ(Recorder.Wait(10s), 0) << Recorder.Messages();
    EXPECT_LT(std::chrono::steady_clock::now() - Began, 5s) << "did not notice the reader leave";
    EXPECT_EQ(Head, SimulatedLog(4));
    const std::string& Messages = Recorder.Messages();
    EXPECT_NE(Messages.find("\nStopped.\nLogged to "), std::string::npos) << Messages;
    EXPECT_TRUE(Messages.ends_with(" written to standard output.\n")) << Messages;
    for (const char* Unwanted : {"pipe", "fail", "rror", "not saved"})
        EXPECT_EQ(Messages.find(Unwanted), std::string::npos) << Unwanted << " in " << Messages;
}

// A log in parts on the library that writes down every scan it delivered, stopped by a signal: the
// parts joined hold exactly the rows of the unsplit log of those scans, each part whole with its
// own header and none above the size asked for.
TEST_F(RecorderProcess, PartsJoinedHoldEveryDeliveredScanOnce) {
    const fs::path Calls = FDir / "calls.log";
    TRecorder Recorder(FDir,
                       {"--library", LOGGING_LIBRARY_PATH, "-o", "run.csv", "-q", "--split", "16K"},
                       -1, {"QUESTROVIA_TEST_CALL_LOG=" + Calls.string()});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    std::this_thread::sleep_for(2s);
    Recorder.Signal(SIGTERM);
    ASSERT_EQ(Recorder.Wait(10s), 0) << Recorder.Messages();

    const uint64_t Delivered = ReadCallLog(Calls).Delivered;
    const std::string Header = CsvHeader('.');
    std::string Joined = Header;
    uint32_t Parts = 0;
    for (uint32_t Number = 1;; ++Number) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "run_%04u.csv", Number);
        if (!fs::exists(FDir / Name))
            break;
        const std::string Part = ReadFile(FDir / Name);
        EXPECT_LE(Part.size(), 16384u) << Name;
        ASSERT_TRUE(Part.starts_with(Header)) << Name;
        Joined += Part.substr(Header.size());
        Parts = Number;
    }
    EXPECT_FALSE(fs::exists(FDir / "run.csv"));
    EXPECT_GE(Parts, 3u);
    EXPECT_TRUE(Joined == SimulatedLog(Delivered))
        << "not every delivered scan once, in order: " << Delivered << " delivered";
    EXPECT_TRUE(Recorder.Messages().ends_with(
        std::to_string(Delivered) + " rows written to " + std::to_string(Parts) +
        " parts, the last run_" + (Parts < 10 ? "000" : "00") + std::to_string(Parts) + ".csv.\n"))
        << Recorder.Messages();
}

struct TSyncCase {
    const char* Name;
    const char* Interval; // --sync
    int Fewest, Most;     // fdatasync calls over a recording of 2.5 s
};

class RecorderSync : public RecorderProcess, public ::testing::WithParamInterface<TSyncCase> {};

// The writer's fdatasync calls as strace sees them: at most one per interval while rows flow and
// one before the file is closed; an interval below a millisecond syncs after every write, never
// not at all.
TEST_P(RecorderSync, SyncsAsOftenAsAsked) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is missing or cannot trace here (scripts/install-deps installs it)";
    const fs::path Trace = FDir / "trace";
    TRecorder Recorder(FDir, {"-t", "2.5", "-q", "--sync", GetParam().Interval, "-o", "run.csv"},
                       -1, {}, {}, {"strace", "-f", "-e", "trace=fdatasync", "-o", Trace.string()});
    ASSERT_EQ(Recorder.Wait(30s), 0) << Recorder.Messages();
    std::istringstream Lines(ReadFile(Trace));
    int Calls = 0;
    for (std::string Line; std::getline(Lines, Line);)
        Calls += Line.find("fdatasync(") != std::string::npos;
    EXPECT_GE(Calls, GetParam().Fewest);
    EXPECT_LE(Calls, GetParam().Most);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RecorderSync,
                         ::testing::Values(TSyncCase{"Never", "0", 0, 0},
                                           TSyncCase{"EverySecond", "1", 2, 4},
                                           // Rows reach the writer every 90 ms or so.
                                           TSyncCase{"BelowAMillisecond", "0.0001", 8, 1000}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Ctrl+C at a terminal goes to the whole foreground process group: it stops the recorder, and the
// upload it started runs on to its end, as the recorder says.
TEST_F(RecorderProcess, CtrlCLeavesTheOnCloseCommandRunning) {
    const fs::path Upload = FDir / "upload.sh";
    std::ofstream(Upload) << "#!/bin/sh\nsleep 2\ncp \"$1\" \"$1.uploaded\"\n";
    fs::permissions(Upload, fs::perms::owner_all);
    TRecorder Recorder(FDir, {"-n", "200", "-o", "run.csv", "-q", "--on-close", "./upload.sh"});
    ASSERT_TRUE(Recorder.WaitForLine("Waiting for --on-close to finish\u2026 (a signal leaves it "
                                     "running)"))
        << Recorder.Messages();
    Recorder.SignalGroup(SIGINT);
    ASSERT_EQ(Recorder.Wait(10s), 0) << Recorder.Messages();
    EXPECT_NE(Recorder.Messages().find("Left --on-close running.\n"), std::string::npos)
        << Recorder.Messages();
    EXPECT_EQ(Recorder.Messages().find("failed"), std::string::npos) << Recorder.Messages();
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(FDir / "run.csv.uploaded") && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(FDir / "run.csv.uploaded")) << "the upload was ended with the recorder";
    EXPECT_TRUE(ReadFile(FDir / "run.csv.uploaded") == SimulatedLog(200));
}

// A read that never returns, with no stop asked for: said after a second, as failing reads are,
// not only once a stop finds the call hung.
TEST_F(RecorderProcess, AReadThatDoesNotReturnIsToldAfterASecond) {
    const fs::path Calls = FDir / "calls.log";
    // In process, so that the stop ends as RecorderHang's do (status 6); hosted, the watch ends
    // the host instead (HostedRecorderTest).
    TRecorder Recorder(
        FDir, {"--library", LOGGING_LIBRARY_PATH, "--library-in-process", "-o", "run.csv", "-q"},
        -1,
        {"QUESTROVIA_TEST_CALL_LOG=" + Calls.string(), "QUESTROVIA_TEST_HANG=ADC_ReadData:500"});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    while (ReadCallLog(Calls).Hung.empty())
        std::this_thread::sleep_for(10ms);
    const auto HungAt = std::chrono::steady_clock::now();
    // Without the line the recorder would wait for ever: a signal ends it all the same, by the
    // rescue 5 s after the call began.
    std::atomic<bool> Told = false;
    std::thread Fallback([&] {
        for (int I = 0; I < 150 && !Told; ++I)
            std::this_thread::sleep_for(100ms);
        if (!Told)
            Recorder.Signal(SIGINT);
    });
    const bool Came = Recorder.WaitForLine("No data from the device since ", true);
    Told = true;
    const auto Took = std::chrono::steady_clock::now() - HungAt;
    Fallback.join();
    ASSERT_TRUE(Came) << Recorder.Messages();
    EXPECT_GE(Took, 900ms);
    EXPECT_LT(Took, 8s);
    EXPECT_TRUE(Recorder.Messages().ends_with("\u00B5s (ADC_ReadData has not returned).\n"))
        << Recorder.Messages();
    Recorder.Signal(SIGINT);
    EXPECT_EQ(Recorder.Wait(15s), 6) << Recorder.Messages();
}

} // namespace
