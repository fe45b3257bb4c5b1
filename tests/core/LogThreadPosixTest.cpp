// The log writer against what only POSIX has: a FIFO with a slow reader, /dev/full.

#include "core/Exceptions.h"
#include "core/LogThread.h"
#include "core/SinkLog.h"
#include "support/ScratchDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The writer feeds a FIFO that a slow reader empties: the destructor is called with most of the
// texts still queued and must return only once every one of them is written, whole and in order,
// then close the file, which is what ends the reader's stream.
TEST(LogThread, DrainsTheQueueBeforeClosingAgainstASlowSink) {
    TScratchDir Dir;
    const std::string Name = Dir.File("slow.fifo");
    ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0);
    std::string Expected;
    std::optional<TLogThread> Writer(std::in_place, Name);
    const int Reader = open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    std::string Received;
    std::thread Slow([&] {
        char Buffer[4096];
        for (;;) {
            std::this_thread::sleep_for(200us);
            const ssize_t Got = read(Reader, Buffer, sizeof Buffer);
            if (Got <= 0)
                break;
            Received.append(Buffer, size_t(Got));
        }
    });
    for (int I = 0; I < 400; ++I) {
        // Now and then a text larger than the pipe holds, which gets through only in parts.
        const size_t Length = I % 50 == 7 ? 200000 : 1600;
        std::string Text = std::to_string(I) + ":" + std::string(Length, char('a' + I % 26)) + "\n";
        Expected += Text;
        Writer->Add(std::move(Text));
    }
    Writer.reset();
    Slow.join();
    close(Reader);
    EXPECT_EQ(Received.size(), Expected.size());
    EXPECT_TRUE(Received == Expected);
}

TEST(LogThread, WriteFailureOnAFullDeviceIsReportedOnce) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    TSinkLog Log;
    {
        TLogThread Writer("/dev/full", Log.Sink());
        Writer.Add("0;1;2\r\n");
        Writer.Add("1;1;2\r\n");
        ASSERT_EQ(Log.Reported.get_future().wait_for(10s), std::future_status::ready);
        for (int I = 0; I < 1000; ++I)
            Writer.Add("dropped\r\n");
        ASSERT_TRUE(Writer.WaitUntilEnded(10s));
        const std::optional<TLogFailure> Failure = Writer.Failure();
        ASSERT_TRUE(Failure);
        EXPECT_EQ(Failure->Error.ClassName, "EWriteError");
        EXPECT_EQ(Failure->Error.Message, "Stream write error");
        EXPECT_EQ(Failure->Error.SystemError, ENOSPC);
        EXPECT_EQ(Failure->TextsWritten, 0u);
        EXPECT_EQ(Writer.Backlog().Texts, 0u);
    } // returns although the worker ended long ago
    ASSERT_EQ(Log.Count(), 1u);
    EXPECT_EQ(Log.Errors[0].ClassName, "EWriteError");
    EXPECT_EQ(Log.Errors[0].Message, "Stream write error");
    EXPECT_EQ(Log.Errors[0].SystemError, ENOSPC);
}

TEST(LogThread, WithoutASinkTheErrorGoesToStandardError) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    testing::internal::CaptureStderr();
    {
        TLogThread Writer("/dev/full");
        Writer.Add("0;1;2\r\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "EWriteError: Stream write error\n");
}

} // namespace
