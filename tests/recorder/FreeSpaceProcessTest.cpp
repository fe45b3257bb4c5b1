// --min-free on a real file system that fills: the recorder as a child in a mount namespace of its
// own, writing to a tmpfs of 512 KiB, stops before the tmpfs has less free than the limit, with
// every row it wrote whole.

#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef RECORDER_PATH
#error "RECORDER_PATH must name the questrovia-record program"
#endif

namespace fs = std::filesystem;

namespace {

// Exit statuses of the child before the recorder runs.
constexpr int NoNamespace = 125;

struct TResult {
    int Status = -1;
    std::string Messages;
    std::string Log;
    uint64_t FreeAfter = 0;
};

// Runs the recorder with Args in a new mount namespace, in a tmpfs of Size mounted over Dir.
TResult RecordOnSmallTmpfs(const fs::path& Dir, const char* Size,
                           const std::vector<std::string>& Args) {
    TResult Result;
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return Result;
    const pid_t Pid = fork();
    if (Pid == 0) {
        close(Pipe[0]);
        const std::string Options = std::string("size=") + Size;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("tmpfs", Dir.c_str(), "tmpfs", 0, Options.c_str()) != 0 || chdir(Dir.c_str()))
            _exit(NoNamespace);
        // The child reports back over the pipe what only it can see: the log and the free space.
        const pid_t Recorder = fork();
        if (Recorder == 0) {
            dup2(Pipe[1], STDERR_FILENO);
            std::vector<char*> Argv{const_cast<char*>(RECORDER_PATH)};
            for (const std::string& Arg : Args)
                Argv.push_back(const_cast<char*>(Arg.c_str()));
            Argv.push_back(nullptr);
            execv(RECORDER_PATH, Argv.data());
            _exit(127);
        }
        int Status = 0;
        waitpid(Recorder, &Status, 0);
        struct statvfs Info {};
        statvfs(".", &Info);
        std::ifstream In("run.csv", std::ios::binary);
        const std::string Log{std::istreambuf_iterator<char>(In), {}};
        const std::string Tail = "\n--- free " +
                                 std::to_string(uint64_t(Info.f_bavail) * Info.f_frsize) +
                                 "\n--- log\n" + Log;
        [[maybe_unused]] const ssize_t Written = write(Pipe[1], Tail.data(), Tail.size());
        _exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 126);
    }
    close(Pipe[1]);
    std::string Text;
    char Buffer[65536];
    for (ssize_t Count; (Count = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Text.append(Buffer, size_t(Count));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    const size_t Free = Text.find("\n--- free ");
    const size_t Log = Text.find("\n--- log\n");
    if (Free == std::string::npos || Log == std::string::npos)
        return Result;
    Result.Messages = Text.substr(0, Free + 1);
    Result.FreeAfter = std::stoull(Text.substr(Free + 10, Log - Free - 10));
    Result.Log = Text.substr(Log + 9);
    return Result;
}

TEST(FreeSpace, TheRecorderStopsBeforeASmallFileSystemFallsBelowTheLimit) {
    std::string Template = (fs::path(::testing::TempDir()) / "space-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    const fs::path Dir = Template;
    const TResult Result =
        RecordOnSmallTmpfs(Dir, "512k", {"-o", "run.csv", "--min-free", "384K", "-t", "60", "-q"});
    fs::remove_all(Dir);
    if (Result.Status == NoNamespace)
        GTEST_SKIP() << "no mount namespace with a tmpfs to be had here (needs root)";
    EXPECT_EQ(Result.Status, 5) << Result.Messages;
    // Stopped at the limit, give or take what one read brings, not at a full disk.
    EXPECT_GE(Result.FreeAfter, 384u * 1024 - 8192) << Result.Messages;
    EXPECT_LT(Result.FreeAfter, 384u * 1024 + 8192) << Result.Messages;
    // Every row the file holds is whole: the simulator's first scans, in order.
    std::string Expected = CsvHeader('.');
    for (uint64_t K = 0; Expected.size() < Result.Log.size(); ++K) {
        const TScanRecord Scan = TSimulatedDevice::ScanAt(K, 1, 1);
        AppendCsvRow(Expected, TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1, '.');
    }
    EXPECT_GT(Result.Log.size(), 64u * 1024);
    EXPECT_TRUE(Result.Log == Expected) << "the log does not end on a whole row";
    EXPECT_NE(Result.Messages.find("Warning: "), std::string::npos) << Result.Messages;
    EXPECT_NE(Result.Messages.find("Stopping for free space: "), std::string::npos)
        << Result.Messages;
    EXPECT_NE(Result.Messages.find(" free on the file system of run.csv, below --min-free 384.0 "
                                   "KiB.\n"),
              std::string::npos)
        << Result.Messages;
}

} // namespace
