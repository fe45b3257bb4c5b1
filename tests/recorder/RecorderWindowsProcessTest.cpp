// questrovia-record as a Windows user runs it: a child process (CreateProcessW) in a folder of
// its own, its messages in a file, stopped by its limits and by the console's Ctrl+Break, beside
// a second run that must not replace its log.

#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"
#include "recorder/SimulatedLog.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

#ifndef RECORDER_PATH
#error "RECORDER_PATH must name the questrovia-record program"
#endif
#ifndef LOGGING_LIBRARY_PATH
#error "LOGGING_LIBRARY_PATH must name the simulator that logs its calls"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The recorder started in Dir with Arguments (none of which needs quoting), in a process group of
// its own so that a console event can be sent to it alone; its standard error goes to a file.
class TRecorder {
  public:
    TRecorder(const fs::path& Dir, const std::vector<std::string>& Arguments,
              const std::string& Name = "recorder")
        : FErrors(Dir / (Name + ".err")) {
        SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE Errors =
            CreateFileW(FErrors.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &Inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::wstring Line = L"\"" + fs::path(RECORDER_PATH).wstring() + L"\"";
        for (const std::string& Argument : Arguments)
            Line += L" " + fs::path(Argument).wstring();
        STARTUPINFOW Startup{};
        Startup.cb = sizeof Startup;
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        Startup.hStdOutput = Errors;
        Startup.hStdError = Errors;
        PROCESS_INFORMATION Process{};
        if (CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                           nullptr, Dir.c_str(), &Startup, &Process)) {
            CloseHandle(Process.hThread);
            FProcess = Process.hProcess;
            FId = Process.dwProcessId;
        }
        CloseHandle(Errors);
    }
    ~TRecorder() {
        if (FProcess) {
            if (!FStatus) {
                TerminateProcess(FProcess, 255);
                WaitForSingleObject(FProcess, INFINITE);
            }
            CloseHandle(FProcess);
        }
    }
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    bool Started() const { return FProcess != nullptr; }
    DWORD Id() const { return FId; }
    std::string Messages() const { return ReadFile(FErrors); }
    // Whether the messages came to hold Line (a whole line) within Limit.
    bool WaitForLine(const std::string& Line, std::chrono::milliseconds Limit = 20s) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < Deadline) {
            const std::string Text = "\n" + Messages();
            if (Text.find("\n" + Line + "\r\n") != std::string::npos ||
                Text.find("\n" + Line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The exit status once it ended within Limit.
    std::optional<DWORD> Wait(std::chrono::milliseconds Limit) {
        if (!FStatus && FProcess &&
            WaitForSingleObject(FProcess, DWORD(Limit.count())) == WAIT_OBJECT_0) {
            DWORD Code = 0;
            GetExitCodeProcess(FProcess, &Code);
            FStatus = Code;
        }
        return FStatus;
    }

  private:
    fs::path FErrors;
    HANDLE FProcess = nullptr;
    DWORD FId = 0;
    std::optional<DWORD> FStatus;
};

class RecorderWindowsProcess : public ::testing::Test {
  protected:
    TScratchDir FScratch;
    const fs::path FDir = FScratch.Path();
};

// Messages name the program as users type it: no folder, no ".exe"; redirected to a file, their
// lines end as Windows text's do.
TEST_F(RecorderWindowsProcess, MessagesNameTheProgramWithoutFolderOrExtension) {
    TRecorder Recorder(FDir, {"--bogus"});
    ASSERT_EQ(Recorder.Wait(20s), 2u) << Recorder.Messages();
    EXPECT_EQ(Recorder.Messages(), "questrovia-record: unknown option '--bogus'\r\n"
                                   "Try 'questrovia-record --help' for more information.\r\n");
}

// The help is that of this build: none of the options it refuses (it publishes nothing), nothing
// of POSIX signals or man pages; every line ends in \r\n and fits an 80-column console.
TEST_F(RecorderWindowsProcess, HelpDescribesTheWindowsBuild) {
    TRecorder Recorder(FDir, {"--help"});
    ASSERT_EQ(Recorder.Wait(20s), 0u) << Recorder.Messages();
    const std::string Help = Recorder.Messages();
    for (const char* Foreign :
         {"--publish", "--ca ", "--mqtt-auth", "SIGTERM", "SIGHUP", "nohup", "man questrovia"})
        EXPECT_EQ(Help.find(Foreign), std::string::npos) << Foreign << " in:\n" << Help;
    EXPECT_NE(Help.find("Ctrl+Break"), std::string::npos) << Help;
    EXPECT_TRUE(Help.ends_with("More in README.txt beside the program.\r\n")) << Help;
    size_t Start = 0;
    for (size_t End; (End = Help.find('\n', Start)) != std::string::npos; Start = End + 1) {
        EXPECT_TRUE(End > Start && Help[End - 1] == '\r')
            << "a line ends in a bare \\n: " << Help.substr(Start, End - Start);
        // Columns, not bytes ("±" is two), the \r left out.
        const std::string Line = Help.substr(Start, End - Start - 1);
        EXPECT_LE(
            std::count_if(Line.begin(), Line.end(),
                          [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }),
            80)
            << Line;
    }
}

TEST_F(RecorderWindowsProcess, ScansLimitGivesExactlyThatManyConsecutiveRows) {
    TRecorder Recorder(FDir, {"--library", LOGGING_LIBRARY_PATH, "-n", "2500", "-o", "run.csv"});
    ASSERT_TRUE(Recorder.Started());
    ASSERT_EQ(Recorder.Wait(30s), 0u) << Recorder.Messages();
    EXPECT_TRUE(ReadFile(FDir / "run.csv") == SimulatedLog(2500)) << Recorder.Messages();
}

// A second recorder told to replace the log that a first one is writing: refused before it
// touches the device, in the words the Linux recorder uses, and the first run keeps every row.
TEST_F(RecorderWindowsProcess, ASecondRunCannotReplaceARunningLog) {
    TRecorder First(FDir, {"-t", "3", "-o", "same.csv"}, "first");
    ASSERT_TRUE(First.WaitForLine("Started.")) << First.Messages();
    std::this_thread::sleep_for(500ms);
    SetEnvironmentVariableW(L"QUESTROVIA_TEST_CALL_LOG", (FDir / "calls.log").c_str());
    TRecorder Second(FDir,
                     {"--library", LOGGING_LIBRARY_PATH, "-n", "10", "-o", "same.csv", "--force"},
                     "second");
    SetEnvironmentVariableW(L"QUESTROVIA_TEST_CALL_LOG", nullptr);
    EXPECT_EQ(Second.Wait(20s), 3u) << Second.Messages();
    EXPECT_NE(Second.Messages().find(
                  "questrovia-record: Cannot create file same.csv: another run is writing it"),
              std::string::npos)
        << Second.Messages();
    EXPECT_FALSE(fs::exists(FDir / "calls.log")) << "the second run reached the device";
    EXPECT_EQ(First.Wait(20s), 0u) << First.Messages();
    const std::string Log = ReadFile(FDir / "same.csv");
    EXPECT_GE(RowsIn(Log), 2900u);
    EXPECT_TRUE(Log == SimulatedLog(RowsIn(Log))) << "the first run's log lost rows";
}

BOOL WINAPI TakeConsoleEvent(DWORD) {
    return TRUE;
}

// Ctrl+Break from the console stops the run as a signal does on Linux: the file holds every scan
// the device delivered, and the exit status is 0.
TEST_F(RecorderWindowsProcess, CtrlBreakStopsTheRunAndKeepsEveryRow) {
    // The event goes to the processes of a console: the test makes itself one when it has none.
    if (!GetConsoleWindow() && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "no console to send Ctrl+Break through (error " << GetLastError() << ")";
    TRecorder Recorder(FDir, {"--library", LOGGING_LIBRARY_PATH, "-o", "run.csv"});
    ASSERT_TRUE(Recorder.WaitForLine("Started.")) << Recorder.Messages();
    std::this_thread::sleep_for(300ms);
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, Recorder.Id())) {
        const DWORD Group = GetLastError();
        // Wine may refuse a single group: then every process of the console, this test too,
        // which takes it with a handler of its own.
        SetConsoleCtrlHandler(TakeConsoleEvent, TRUE);
        if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
            GTEST_SKIP() << "GenerateConsoleCtrlEvent failed (error " << Group << " for the "
                         << "recorder's group, " << GetLastError() << " for the console)";
    }
    const std::optional<DWORD> Status = Recorder.Wait(15s);
    ASSERT_TRUE(Status) << "Ctrl+Break did not stop the recorder: " << Recorder.Messages();
    EXPECT_EQ(*Status, 0u) << Recorder.Messages();
    const std::string Log = ReadFile(FDir / "run.csv");
    EXPECT_GE(RowsIn(Log), 200u);
    EXPECT_TRUE(Log == SimulatedLog(RowsIn(Log))) << "not every delivered scan, in order, whole";
    EXPECT_NE(Recorder.Messages().find(std::to_string(RowsIn(Log)) + " rows written to run.csv."),
              std::string::npos)
        << Recorder.Messages();
}

} // namespace
