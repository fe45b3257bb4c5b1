// The window program as a process, ended from outside during a logged run: by each of the signals
// a session sends, and by losing its display. Every time the device's acquisition must be ended
// and the file must hold every scan the device delivered, each row whole.

#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"

#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// A child process with its standard output on a pipe; killed if still running at the end.
class TChild {
  public:
    TChild(const std::vector<std::string>& Args, const std::vector<std::string>& Environment,
           const std::vector<int>& IgnoredSignals = {}) {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            dup2(Pipe[1], STDOUT_FILENO);
            close(Pipe[0]);
            close(Pipe[1]);
            for (const std::string& Setting : Environment)
                putenv(const_cast<char*>(Setting.c_str()));
            // As nohup, or a shell starting a job in the background, leaves them.
            for (const int Signal : IgnoredSignals)
                std::signal(Signal, SIG_IGN);
            std::vector<char*> Argv;
            for (const std::string& Arg : Args)
                Argv.push_back(const_cast<char*>(Arg.c_str()));
            Argv.push_back(nullptr);
            execv(Argv[0], Argv.data());
            _exit(127);
        }
        close(Pipe[1]);
        FOutput = Pipe[0];
    }
    ~TChild() {
        if (FPid > 0 && !FStatus) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FOutput >= 0)
            close(FOutput);
    }

    // The next line of its standard output, or nothing at its end.
    std::optional<std::string> ReadLine() {
        std::string Line;
        char C;
        while (read(FOutput, &C, 1) == 1) {
            if (C == '\n')
                return Line;
            Line += C;
        }
        return std::nullopt;
    }
    void Signal(int Number) const { kill(FPid, Number); }
    // Its wait status, once it has ended within Limit.
    std::optional<int> Wait(std::chrono::milliseconds Limit) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (!FStatus && std::chrono::steady_clock::now() < Deadline) {
            int Status = 0;
            if (waitpid(FPid, &Status, WNOHANG) == FPid)
                FStatus = Status;
            else
                std::this_thread::sleep_for(10ms);
        }
        return FStatus;
    }
    bool Started() const { return FPid > 0; }
    // Ends within Limit by exiting, not by a signal; returns the exit status, or -1.
    int ExpectExit(std::chrono::milliseconds Limit) {
        const std::optional<int> Status = Wait(Limit);
        if (!Status) {
            ADD_FAILURE() << "still running " << Limit.count() << " ms after being told to end";
            return -1;
        }
        if (!WIFEXITED(*Status)) {
            ADD_FAILURE() << "ended by signal " << WTERMSIG(*Status);
            return -1;
        }
        return WEXITSTATUS(*Status);
    }

  private:
    pid_t FPid = -1;
    int FOutput = -1;
    std::optional<int> FStatus;
};

// What a run's call log and file say: the calls in order, every scan the reads delivered, and
// the file checked row by row against the simulator.
void ExpectCompleteRun(const std::string& CallLog, const std::string& LogFile,
                       const std::vector<std::string>& Calls = {"clear", "config", "start", "read",
                                                                "end 0"}) {
    std::istringstream Lines(ReadFile(CallLog));
    std::vector<std::string> Names;
    uint64_t Delivered = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.rfind("read ", 0) == 0) {
            Delivered += std::stoull(Line.substr(5));
            if (Names.empty() || Names.back() != "read")
                Names.push_back("read");
        } else {
            Names.push_back(Line);
        }
    }
    EXPECT_EQ(Names, Calls);
    ASSERT_GT(Delivered, 0u);

    const std::string Bytes = ReadFile(LogFile);
    const std::string Header = CsvHeader('.');
    ASSERT_EQ(Bytes.compare(0, Header.size(), Header), 0);
    std::string Expected = Header;
    for (uint64_t K = 0; K < Delivered; ++K) {
        const TScanRecord Scan = TSimulatedDevice::ScanAt(K, 1, 1);
        AppendCsvRow(Expected, TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1, '.');
    }
    EXPECT_EQ(Bytes.size(), Expected.size()) << "rows delivered: " << Delivered;
    EXPECT_TRUE(Bytes == Expected) << "the file is not every delivered scan, in order, whole";
}

class ProcessEnd : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    std::string Path(const char* Name) const { return FDir.filePath(Name).toStdString(); }
    std::vector<std::string> Environment(const char* Platform) const {
        return {std::string("QT_QPA_PLATFORM=") + Platform,
                "XDG_CONFIG_HOME=" + FDir.path().toStdString()};
    }

    QTemporaryDir FDir;
};

TEST_P(ProcessEnd, ASignalStopsTheRunClosesTheLogAndExitsWithZero) {
    TChild Child({RUN_CHILD_PATH, Path("run.csv"), Path("calls.log")}, Environment("offscreen"));
    ASSERT_TRUE(Child.Started());
    ASSERT_EQ(Child.ReadLine(), "started");
    std::this_thread::sleep_for(300ms);
    Child.Signal(GetParam());
    ASSERT_EQ(Child.ExpectExit(10s), 0);
    ExpectCompleteRun(Path("calls.log"), Path("run.csv"));
}

// A signal the program was started with ignored stays ignored; the others still end it cleanly.
TEST_P(ProcessEnd, ASignalIgnoredAtTheStartStaysIgnored) {
    TChild Child({RUN_CHILD_PATH, Path("run.csv"), Path("calls.log")}, Environment("offscreen"),
                 {GetParam()});
    ASSERT_EQ(Child.ReadLine(), "started");
    std::this_thread::sleep_for(300ms);
    Child.Signal(GetParam());
    EXPECT_EQ(Child.Wait(1500ms), std::nullopt) << "ended by an ignored signal";
    Child.Signal(GetParam() == SIGTERM ? SIGINT : SIGTERM);
    ASSERT_EQ(Child.ExpectExit(10s), 0);
    ExpectCompleteRun(Path("calls.log"), Path("run.csv"));
}

// The device library holds the window's thread in a read that never returns when the program is
// told to end: five seconds after that read began, the program closes the log with every row read
// before it, says which call hung on standard error and exits with status 6.
TEST_F(ProcessEnd, ASignalWhileALibraryCallHangsSavesTheLogAndExitsWithSix) {
    auto Settings = Environment("offscreen");
    Settings.push_back("RUN_CHILD_HANG_READ_AFTER=1000");
    TChild Child({RUN_CHILD_PATH, Path("run.csv"), Path("calls.log")}, Settings);
    ASSERT_EQ(Child.ReadLine(), "started");
    while (ReadFile(Path("calls.log")).find("hang") == std::string::npos)
        std::this_thread::sleep_for(10ms);
    const auto HungAt = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(500ms);
    Child.Signal(SIGTERM);
    ASSERT_EQ(Child.ExpectExit(15s), 6);
    EXPECT_GE(std::chrono::steady_clock::now() - HungAt, 4500ms);
    ExpectCompleteRun(Path("calls.log"), Path("run.csv"),
                      {"clear", "config", "start", "read", "hang"});
}

// A log that will not close (a FIFO nobody reads): a second signal gives up on the queued rows,
// and the exit status says so, as the recorder's does: 3.
TEST_F(ProcessEnd, ASecondSignalThatDropsQueuedRowsExitsWithThree) {
    const std::string Fifo = Path("run.fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    // Opened for reading too, so that the window's open does not wait for a reader; nobody reads.
    const int Holder = open(Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Holder, 0);
    TChild Child({RUN_CHILD_PATH, Fifo, Path("calls.log")}, Environment("offscreen"));
    ASSERT_EQ(Child.ReadLine(), "started");
    std::this_thread::sleep_for(1500ms); // more than the pipe holds
    Child.Signal(SIGTERM);
    std::this_thread::sleep_for(300ms);
    Child.Signal(SIGTERM);
    EXPECT_EQ(Child.ExpectExit(10s), 3);
    close(Holder);
}

// Quit (Ctrl+Q) with the writer's box open beside the window ends the program, box and all.
TEST_F(ProcessEnd, QuittingWithAWriterErrorBoxOpenEndsTheProgram) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full to make a write fail";
    auto Settings = Environment("offscreen");
    Settings.push_back("RUN_CHILD_QUIT_AFTER=700");
    TChild Child({RUN_CHILD_PATH, "/dev/full", Path("calls.log")}, Settings);
    ASSERT_EQ(Child.ReadLine(), "started");
    EXPECT_EQ(Child.ExpectExit(10s), 3);
}

// A log that failed leaves the writer's box open beside the window; nobody is there to close it
// when the program is ended from outside, so it must end all the same.
TEST_F(ProcessEnd, ASignalEndsTheProgramEvenWithAWriterErrorBoxOpen) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full to make a write fail";
    TChild Child({RUN_CHILD_PATH, "/dev/full", Path("calls.log")}, Environment("offscreen"));
    ASSERT_EQ(Child.ReadLine(), "started");
    std::this_thread::sleep_for(500ms);
    Child.Signal(SIGTERM);
    // It ends, and its status says that the log failed, as the recorder's does.
    ASSERT_EQ(Child.ExpectExit(10s), 3);
    std::string Memo;
    while (const std::optional<std::string> Line = Child.ReadLine())
        Memo += *Line + "\n";
    EXPECT_NE(Memo.find("Log write failed before the first row: No space left on device "
                        "(/dev/full).\n"),
              std::string::npos)
        << Memo;
    EXPECT_NE(Memo.find("Logged no rows; "), std::string::npos) << Memo;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProcessEnd, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& Info) {
                             switch (Info.param) {
                             case SIGINT:
                                 return std::string("SIGINT");
                             case SIGTERM:
                                 return std::string("SIGTERM");
                             default:
                                 return std::string("SIGHUP");
                             }
                         });

// The X server goes away under the running program (a logout, a crashed session). Qt ends the
// process itself then; the exit hook must still end the acquisition and drain the log.
TEST(ProcessDisplay, LosingTheDisplayStillEndsTheRunAndKeepsEveryRow) {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // A display number of its own: the X server picks a free one and writes it to this pipe.
    int DisplayPipe[2];
    ASSERT_EQ(pipe(DisplayPipe), 0);
    const std::string Fd = std::to_string(DisplayPipe[1]);
    TChild Server(
        {"/usr/bin/Xvfb", "-displayfd", Fd, "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {});
    close(DisplayPipe[1]);
    std::string Display;
    char C;
    while (read(DisplayPipe[0], &C, 1) == 1 && C != '\n')
        Display += C;
    close(DisplayPipe[0]);
    ASSERT_FALSE(Display.empty()) << "Xvfb gave no display number";

    const std::string Log = Dir.filePath("run.csv").toStdString();
    const std::string Calls = Dir.filePath("calls.log").toStdString();
    TChild Child({RUN_CHILD_PATH, Log, Calls}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + Display,
                                                "XDG_CONFIG_HOME=" + Dir.path().toStdString()});
    ASSERT_EQ(Child.ReadLine(), "started");
    std::this_thread::sleep_for(300ms);
    Server.Signal(SIGKILL);
    // Qt's own status for a broken connection; what matters is that the program exited.
    ASSERT_GE(Child.ExpectExit(15s), 0);
    ExpectCompleteRun(Calls, Log);
}

// Qt sets the C library's locale from the user's. A device library that prints or reads numbers
// with snprintf and strtod must still see the "C" form inside the program, whatever the user's
// locale: under German it would otherwise write 0,1 where it means 0.1.
TEST(ProcessLocale, TheDeviceLibrarySeesTheCNumberFormat) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated here (scripts/install-deps does)";
    std::setlocale(LC_ALL, "C");
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const std::string Folder = Dir.path().toStdString();
    ASSERT_EQ(symlink(LOGGING_LIBRARY_PATH, (Folder + "/libVORDAX.so").c_str()), 0);
    const std::string Calls = Folder + "/calls.log";
    TChild Window({WINDOW_PATH, "-platform", "offscreen"},
                  {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LD_LIBRARY_PATH=" + Folder,
                   "QUESTROVIA_TEST_CALL_LOG=" + Calls, "QUESTROVIA_TEST_NUMBERS=1",
                   "XDG_CONFIG_HOME=" + Folder});
    ASSERT_TRUE(Window.Started());
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (ReadFile(Calls).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(20ms);
    Window.Signal(SIGTERM);
    EXPECT_EQ(Window.ExpectExit(10s), 0);
    EXPECT_EQ(ReadFile(Calls), "numbers 0.1 0.500000\n");
}

} // namespace
