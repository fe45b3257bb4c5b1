#include "LogThread.h"

#include "Exceptions.h"
#include "ScratchDir.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what the worker reports.
struct TSinkLog {
    std::mutex Mutex;
    std::vector<TErrorInfo> Errors;
    std::promise<void> Reported;

    TLogErrorSink Sink() {
        return [this](const TErrorInfo& Error) {
            std::lock_guard Lock(Mutex);
            Errors.push_back(Error);
            if (Errors.size() == 1)
                Reported.set_value();
        };
    }
    size_t Count() {
        std::lock_guard Lock(Mutex);
        return Errors.size();
    }
};

std::vector<std::string> ManyTexts() {
    std::vector<std::string> Texts;
    for (int I = 0; I < 3000; ++I) {
        std::string Text = std::to_string(I) + ";";
        Text.append(size_t(I * 7 % 2000), char(0xB5 - I % 3)); // short ones and tick-sized ones
        Texts.push_back(Text + "\r\n");
    }
    return Texts;
}

TEST(LogThread, WritesEveryTextInOrderIntoTheEmptiedFile) {
    struct Case {
        const char* Title;
        std::vector<std::string> Texts;
    };
    const Case Cases[] = {
        {"nothing added", {}},
        {"empty texts", {"", "0;1,5;2\r\n", ""}},
        {"three texts",
         {"header\r\n",
          "1;\xB1"
          "2\r\n",
          "2;3\r\n"}},
        {"many texts", ManyTexts()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Title);
        TScratchDir Dir;
        const std::string Name = Dir.File("run.csv");
        WriteFile(Name, "an older run that must go");
        TSinkLog Log;
        std::string Expected;
        {
            TLogThread Writer(Name, Log.Sink());
            for (const std::string& Text : C.Texts) {
                Expected += Text;
                Writer.Add(Text);
            }
        }
        EXPECT_EQ(ReadFile(Name), Expected);
        EXPECT_EQ(Log.Count(), 0u);
    }
}

// The writer feeds a FIFO that a slow reader empties: the destructor is called with most of the
// texts still queued and must return only once every one of them is written, then close the file,
// which is what ends the reader's stream.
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
        std::string Text = std::to_string(I) + ":" + std::string(1600, char('a' + I % 26)) + "\n";
        Expected += Text;
        Writer->Add(std::move(Text));
    }
    Writer.reset();
    Slow.join();
    close(Reader);
    EXPECT_EQ(Received.size(), Expected.size());
    EXPECT_TRUE(Received == Expected);
}

TEST(LogThread, NoWorkerRunsWhenTheFileCannotBeCreated) {
    TScratchDir Dir;
    const std::string Name = Dir.File("missing/run.csv");
    TSinkLog Log;
    const int ThreadsBefore = CountProcEntries("task");
    const int OpenBefore = CountProcEntries("fd");
    try {
        TLogThread Writer(Name, Log.Sink());
        ADD_FAILURE() << "the writer came into being";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file " + Name);
        EXPECT_EQ(CountProcEntries("task"), ThreadsBefore);
    }
    EXPECT_EQ(CountProcEntries("fd"), OpenBefore);
    EXPECT_EQ(Log.Count(), 0u);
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
    } // returns although the worker ended long ago
    ASSERT_EQ(Log.Count(), 1u);
    EXPECT_EQ(Log.Errors[0].ClassName, "EWriteError");
    EXPECT_EQ(Log.Errors[0].Message, "Stream write error");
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

// A log file whose chosen write fails as a full disk would; every write is recorded.
class TFailingStream : public TLogStream {
  public:
    TFailingStream(const std::string& Name, std::string FailOn)
        : TLogStream(Name, 0x3042), FFailOn(std::move(FailOn)) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        const std::string Text(static_cast<const char*>(Buffer), size_t(Count));
        Written.push_back(Text); // only the worker writes
        if (Text == FFailOn)
            return TLogStream::Write(Buffer, Count / 2); // part of it reaches the file
        return TLogStream::Write(Buffer, Count);
    }
    std::vector<std::string> Written;

  private:
    std::string FFailOn;
};

TEST(LogThread, AfterAWriteErrorLaterTextsNeverReachTheFile) {
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    auto Owned = std::make_unique<TFailingStream>(Name, "fails\r\n");
    TFailingStream& Stream = *Owned;
    TSinkLog Log;
    {
        TLogThread Writer(std::move(Owned), Log.Sink());
        for (const char* Text : {"first\r\n", "fails\r\n", "queued behind\r\n", "and this\r\n"})
            Writer.Add(Text);
        ASSERT_EQ(Log.Reported.get_future().wait_for(10s), std::future_status::ready);
        Writer.Add("added after the error\r\n");
        // The stream lives until the destructor; what it was asked to write is final by now.
        EXPECT_EQ(Stream.Written, (std::vector<std::string>{"first\r\n", "fails\r\n"}));
    }
    EXPECT_EQ(ReadFile(Name), "first\r\nfai");
    ASSERT_EQ(Log.Count(), 1u);
    EXPECT_EQ(Log.Errors[0].ClassName, "EWriteError");
}

} // namespace
