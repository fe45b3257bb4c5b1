// The log stream on what only POSIX has: FIFOs, pipes and their blocking modes, a child made
// with fork, /dev/full and the kernel's per-thread count of write calls.

#include "core/Exceptions.h"
#include "core/LogStream.h"
#include "core/WriteError.h"
#include "support/ScratchDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(LogStreamSharing, AppliesAcrossProcesses) {
    TScratchDir Dir;
    const std::string Name = Dir.File("shared.csv");
    TLogStream First(Name, 0x1022);
    const auto OpenInChild = [&](uint16_t Mode) {
        const pid_t Child = fork();
        if (Child == 0) {
            try {
                TLogStream Second(Name, Mode);
                _exit(0);
            } catch (const EFOpenError&) {
                _exit(1);
            }
            _exit(2);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    };
    EXPECT_EQ(OpenInChild(0x0040), 0); // reading is shared
    EXPECT_EQ(OpenInChild(0x0041), 1); // writing is not
}

// The write() calls this thread has made so far, or -1 where the kernel does not count them.
long WriteCalls() {
    std::ifstream In("/proc/thread-self/io");
    std::string Key;
    long Value = 0;
    while (In >> Key >> Value)
        if (Key == "syscw:")
            return Value;
    return -1;
}

TEST(LogStream, WriteStringOnAFileIsOneWriteCall) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer probes memory with write() calls of its own on this thread";
#endif
    if (WriteCalls() < 0)
        GTEST_SKIP() << "the kernel does not count write() calls per thread";
    const std::string Texts[] = {"", "0;1,5;-2\r\n", std::string(1 << 20, '\xB1')};
    for (const std::string& Text : Texts) {
        SCOPED_TRACE(testing::Message() << Text.size() << " bytes");
        TScratchDir Dir;
        TLogStream Stream(Dir.File("log.csv"), 0x3042);
        const long Before = WriteCalls();
        Stream.WriteString(Text);
        EXPECT_EQ(WriteCalls() - Before, Text.empty() ? 0 : 1);
        EXPECT_EQ(ReadFile(Dir.File("log.csv")), Text);
    }
}

TEST(LogStream, WriteStringOnAFullDeviceRaisesWithTheCause) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    TLogStream Stream("/dev/full", 0x3042);
    EXPECT_EQ(Stream.Write("x", 1), 0);
    EXPECT_EQ(WriteError(Stream, "0;1;2\r\n"), ENOSPC);
}

bool NonBlocking(int Fd) {
    return fcntl(Fd, F_GETFL) & O_NONBLOCK;
}

// Only a descriptor the stream opened itself is switched to non-blocking writes: an adopted one
// shares its open file description (and so the flag) with the terminal or the shell.
TEST(LogStream, OnlyItsOwnChannelsBecomeNonBlocking) {
    TScratchDir Dir;
    const std::string Fifo = Dir.File("log.fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    {
        TLogStream Stream(Fifo, 0x3042);
        EXPECT_TRUE(NonBlocking(Stream.Handle()));
        EXPECT_EQ(Stream.FileName(), Fifo);
    }
    {
        TLogStream Stream(Dir.File("log.csv"), 0x3042);
        EXPECT_FALSE(NonBlocking(Stream.Handle()));
    }
    for (const bool WasNonBlocking : {false, true}) {
        int Ends[2];
        ASSERT_EQ(pipe2(Ends, O_CLOEXEC | (WasNonBlocking ? O_NONBLOCK : 0)), 0);
        {
            TLogStream Stream(TAdoptDescriptor{}, Ends[1], "");
            EXPECT_EQ(NonBlocking(Ends[1]), WasNonBlocking);
            EXPECT_EQ(Stream.FileName(), "");
            Stream.WriteString("row\r\n");
        }
        char Buffer[8] = {};
        EXPECT_EQ(read(Ends[0], Buffer, sizeof Buffer), 5);
        close(Ends[0]);
        close(Ends[1]);
    }
}

TEST(LogStream, AdoptingNoDescriptorFails) {
    const int Closed = dup(0);
    ASSERT_GE(Closed, 0);
    close(Closed);
    for (const int Fd : {-1, Closed}) {
        try {
            TLogStream Stream(TAdoptDescriptor{}, Fd, "standard output");
            ADD_FAILURE() << "descriptor " << Fd << " adopted";
        } catch (const EFOpenError& E) {
            EXPECT_EQ(E.Message(), "Cannot open file standard output");
            EXPECT_EQ(E.SystemError(), EBADF);
        }
    }
}

// A pipe is written completely even when it takes the text in parts, the reader emptying it only
// now and then.
TEST(LogStream, WriteStringWaitsForRoomOnANonBlockingPipe) {
    int Ends[2];
    ASSERT_EQ(pipe2(Ends, O_CLOEXEC | O_NONBLOCK), 0);
    std::string Text;
    for (int I = 0; Text.size() < (1 << 20); ++I)
        Text += std::to_string(I) + ";";
    std::string Received;
    std::thread Reader([&] {
        char Buffer[1 << 14];
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const ssize_t Got = read(Ends[0], Buffer, sizeof Buffer);
            if (Got == 0)
                break;
            if (Got > 0)
                Received.append(Buffer, size_t(Got));
        }
    });
    {
        TLogStream Stream(TAdoptDescriptor{}, Ends[1], "pipe");
        close(Ends[1]); // the stream writes to a duplicate of its own
        Stream.WriteString(Text);
    }
    Reader.join();
    close(Ends[0]);
    EXPECT_TRUE(Received == Text);
}

TEST(LogStream, CancelStopsAWaitingWriteAndEveryLaterOne) {
    using namespace std::chrono;
    TScratchDir Dir;
    const std::string Fifo = Dir.File("log.fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO is its own reader and nobody ever empties it.
    TLogStream Stream(Fifo, 0x3042);
    const std::string Text(1 << 20, 'x');
    std::thread Canceller([&] {
        std::this_thread::sleep_for(30ms);
        Stream.Cancel();
    });
    const auto Start = steady_clock::now();
    EXPECT_EQ(WriteError(Stream, Text), ECANCELED);
    const auto Waited = steady_clock::now() - Start;
    Canceller.join();
    EXPECT_GE(Waited, 25ms);
    EXPECT_LT(Waited, 2s);
    EXPECT_EQ(WriteError(Stream, "later\r\n"), ECANCELED);
    EXPECT_EQ(WriteError(Stream, ""), ECANCELED);
}

} // namespace
