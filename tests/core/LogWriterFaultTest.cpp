// The log writer against what real machines do: a file size limit, a disk that fills up, a FIFO
// that nobody reads and a pipe whose reader has gone. Limits and mounts are set up only in a
// child process, since the test program itself writes files too.

#include "core/Exceptions.h"
#include "core/LogThread.h"
#include "support/ScratchDir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// What a child that wrote through a writer until it failed saw: the failure and the file.
struct TChildRun {
    std::string Skipped; // why the child could not set up its fixture; empty when it ran
    bool Failed = false;
    std::string ClassName;
    int SystemError = 0;
    uint64_t TextsWritten = 0;
    std::string File;
};

void WriteAll(int Fd, const std::string& Data) {
    for (size_t Done = 0; Done < Data.size();) {
        const ssize_t Written = write(Fd, Data.data() + Done, Data.size() - Done);
        if (Written <= 0)
            _exit(3);
        Done += size_t(Written);
    }
}

// In a child: Setup (which returns a reason to skip, or ""), then a writer on Name that gets
// every text and the stop request; then the child sends back what it saw and the file.
TChildRun RunWriterInChild(const std::function<std::string()>& Setup, const std::string& Name,
                           const std::vector<std::string>& Texts) {
    int Report[2];
    TChildRun Run;
    if (pipe2(Report, O_CLOEXEC) != 0) {
        Run.Skipped = "no pipe: " + std::string(std::strerror(errno));
        return Run;
    }
    const pid_t Child = fork();
    if (Child == 0) {
        close(Report[0]);
        std::ostringstream Out;
        const std::string Skip = Setup();
        if (!Skip.empty()) {
            Out << "skip " << Skip;
        } else {
            std::optional<TLogFailure> Failure;
            {
                TLogThread Writer(Name, [](const TErrorInfo&) {});
                for (const std::string& Text : Texts)
                    Writer.Add(Text);
                Writer.RequestStop();
                if (!Writer.WaitUntilEnded(20s))
                    _exit(4);
                Failure = Writer.Failure();
            }
            if (Failure)
                Out << "failed " << Failure->Error.ClassName << ' ' << Failure->Error.SystemError
                    << ' ' << Failure->TextsWritten << '\n';
            else
                Out << "written\n";
            Out << ReadFile(Name);
        }
        WriteAll(Report[1], Out.str());
        _exit(0);
    }
    close(Report[1]);
    std::string Received;
    char Buffer[1 << 14];
    ssize_t Got;
    while ((Got = read(Report[0], Buffer, sizeof Buffer)) != 0) {
        if (Got > 0)
            Received.append(Buffer, size_t(Got));
        else if (errno != EINTR)
            break;
    }
    close(Report[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
        << "the child ended with status " << Status << (WIFSIGNALED(Status) ? " by a signal" : "");

    std::istringstream In(Received);
    std::string Word;
    In >> Word;
    if (Word == "skip") {
        std::getline(In >> std::ws, Run.Skipped);
        return Run;
    }
    Run.Failed = Word == "failed";
    if (Run.Failed)
        In >> Run.ClassName >> Run.SystemError >> Run.TextsWritten;
    In.ignore(1); // the line end
    Run.File.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return Run;
}

// Texts of one size, numbered, so a partial text shows.
std::vector<std::string> Texts(int Count, size_t Length) {
    std::vector<std::string> Result;
    for (int I = 0; I < Count; ++I) {
        std::string Text = std::to_string(I) + ";";
        Text.resize(Length - 2, char('a' + I % 26));
        Result.push_back(Text + "\r\n");
    }
    return Result;
}

std::string Joined(const std::vector<std::string>& Texts, size_t Count) {
    std::string Result;
    for (size_t I = 0; I < Count && I < Texts.size(); ++I)
        Result += Texts[I];
    return Result;
}

// The limit falls inside text 30: the kernel takes part of it, then refuses with EFBIG. The file
// must end on text 29, and a default SIGXFSZ, which would end the program, must not get in.
TEST(LogWriterFaults, FileSizeLimitLeavesOnlyWholeTexts) {
    const std::vector<std::string> All = Texts(100, 333);
    constexpr rlim_t Limit = 10000; // 30 texts are 9,990 bytes
    for (const bool IgnoreSignal : {true, false}) {
        SCOPED_TRACE(IgnoreSignal ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
        TScratchDir Dir;
        const std::string Name = Dir.File("run.csv");
        const TChildRun Run = RunWriterInChild(
            [&] {
                std::signal(SIGXFSZ, IgnoreSignal ? SIG_IGN : SIG_DFL);
                const rlimit Size{Limit, Limit};
                return setrlimit(RLIMIT_FSIZE, &Size) == 0 ? "" : "setrlimit failed";
            },
            Name, All);
        ASSERT_EQ(Run.Skipped, "");
        ASSERT_TRUE(Run.Failed);
        EXPECT_EQ(Run.ClassName, "EWriteError");
        EXPECT_EQ(Run.SystemError, EFBIG);
        EXPECT_EQ(Run.TextsWritten, 30u);
        EXPECT_EQ(Run.File.size(), 9990u);
        EXPECT_TRUE(Run.File == Joined(All, 30));
    }
}

// Mounts a tmpfs of a few pages at Path in a mount namespace of the child's own, so nothing
// outside the child ever sees it. Returns why it could not, or "".
std::string MountSmallDisk(const std::string& Path) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount here, a user namespace of its own may give it.
        const uid_t User = getuid();
        const gid_t Group = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        WriteFile("/proc/self/setgroups", "deny");
        WriteFile("/proc/self/uid_map", "0 " + std::to_string(User) + " 1");
        WriteFile("/proc/self/gid_map", "0 " + std::to_string(Group) + " 1");
    }
    // Private first: a shared root would carry the new mount back to the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    if (mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=16k") != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

// A real full disk: 16 KiB take 16 texts of 1,000 bytes and part of the 17th.
TEST(LogWriterFaults, FullDiskLeavesOnlyWholeTexts) {
    TScratchDir Dir;
    const std::string Disk = Dir.File("disk");
    ASSERT_EQ(mkdir(Disk.c_str(), 0700), 0);
    const std::vector<std::string> All = Texts(40, 1000);
    const TChildRun Run =
        RunWriterInChild([&] { return MountSmallDisk(Disk); }, Disk + "/run.csv", All);
    if (!Run.Skipped.empty())
        GTEST_SKIP() << Run.Skipped;
    ASSERT_TRUE(Run.Failed);
    EXPECT_EQ(Run.ClassName, "EWriteError");
    EXPECT_EQ(Run.SystemError, ENOSPC);
    EXPECT_EQ(Run.TextsWritten, 16u);
    EXPECT_TRUE(Run.File == Joined(All, 16));
}

// Stop while the log is a FIFO nobody reads: the worker cannot drain, the caller sees what is
// left, and giving up frees it at once.
TEST(LogWriterFaults, AbandonFreesTheCallerFromAFifoNobodyReads) {
    TScratchDir Dir;
    const std::string Name = Dir.File("log.fifo");
    ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0);
    const std::vector<std::string> All = Texts(40, 4096); // more than a pipe holds
    std::atomic<int> Reports{0};
    std::optional<TLogThread> Writer(std::in_place, Name, [&](const TErrorInfo&) { ++Reports; });
    // A failed assertion must not leave the destructor waiting for a reader forever.
    struct TGiveUpOnExit {
        std::optional<TLogThread>& Writer;
        ~TGiveUpOnExit() {
            if (Writer)
                Writer->Abandon();
        }
    } GiveUp{Writer};
    for (const std::string& Text : All)
        Writer->Add(Text);
    Writer->RequestStop();
    EXPECT_FALSE(Writer->WaitUntilEnded(200ms));
    const uint64_t Written = Writer->TextsWritten();
    ASSERT_LT(Written, All.size());
    const TBacklog Backlog = Writer->Backlog();
    EXPECT_EQ(Backlog.Texts, All.size() - Written);
    EXPECT_EQ(Backlog.Bytes, (All.size() - Written) * 4096);

    const auto AbandonStart = TClock::now();
    Writer->Abandon();
    const auto AbandonTime = TClock::now() - AbandonStart;
    EXPECT_TRUE(Writer->WaitUntilEnded(2s));
    const auto EndTime = TClock::now() - AbandonStart;
    EXPECT_FALSE(Writer->Failure());
    EXPECT_EQ(Writer->Backlog().Texts, 0u);
    // What got through stays in the pipe: here whole texts, as each fits a pipe buffer at once.
    const int Reader = open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    std::string Received(All.size() * 4096, '\0');
    const ssize_t Got = read(Reader, Received.data(), Received.size());
    Received.resize(Got > 0 ? size_t(Got) : 0);
    close(Reader);
    const auto DestroyStart = TClock::now();
    Writer.reset();
    const auto DestroyTime = TClock::now() - DestroyStart;

    EXPECT_LT(AbandonTime, 100ms);
    EXPECT_LT(EndTime, 500ms);
    EXPECT_LT(DestroyTime, 100ms);
    EXPECT_TRUE(Received == Joined(All, Written));
    EXPECT_EQ(Reports, 0);
}

// Standard output piped into a program that has quit: the write raises SIGPIPE, which must not
// end this program; the writer reports EPIPE instead.
TEST(LogWriterFaults, PipeWithoutReaderIsAWriteError) {
    int Ends[2];
    ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
    close(Ends[0]);
    TLogThread Writer(std::make_unique<TLogStream>(TAdoptDescriptor{}, Ends[1], "standard output"),
                      [](const TErrorInfo&) {});
    close(Ends[1]); // the writer has a duplicate of its own
    Writer.Add("\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n");
    ASSERT_TRUE(Writer.WaitUntilEnded(10s));
    const std::optional<TLogFailure> Failure = Writer.Failure();
    ASSERT_TRUE(Failure);
    EXPECT_EQ(Failure->Error.ClassName, "EWriteError");
    EXPECT_EQ(Failure->Error.SystemError, EPIPE);
    EXPECT_EQ(Failure->TextsWritten, 0u);
}

} // namespace
