#include "core/LogThread.h"

#include "core/Exceptions.h"
#include "core/SinkLog.h"
#include "support/OpenHandles.h"
#include "support/ScratchDir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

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

TEST(LogThread, NoWorkerRunsWhenTheFileCannotBeCreated) {
    TScratchDir Dir;
    const std::string Name = Dir.File("missing/run.csv");
    TSinkLog Log;
    const int ThreadsBefore = CountThreads();
    const int OpenBefore = CountOpenHandles();
    try {
        TLogThread Writer(Name, Log.Sink());
        ADD_FAILURE() << "the writer came into being";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file " + Name);
        EXPECT_EQ(CountThreads(), ThreadsBefore);
    }
    EXPECT_EQ(CountOpenHandles(), OpenBefore);
    EXPECT_EQ(Log.Count(), 0u);
}

// Lets the test decide when each write of a TGatedStream may go ahead, and tells when the stream
// is gone.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Permits = 0;
    int Entered = 0; // writes begun
    bool Destroyed = false;

    void Permit(int Count) {
        {
            std::lock_guard Lock(Mutex);
            Permits += Count;
        }
        Changed.notify_all();
    }
    template <class TCondition> bool WaitFor(TCondition Condition) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, 10s, Condition);
    }
};

// A log file whose writes wait for the gate, as a write() stuck in the kernel on a stalled disk
// would, and then go to the file in plain write() calls that no Cancel reaches. The text FailOn
// fails as on a broken disk instead.
class TGatedStream : public TLogStream {
  public:
    TGatedStream(const std::string& Name, std::shared_ptr<TGate> Gate, std::string FailOn = {})
        : TLogStream(Name, LogStreamMode::ReplacedLog), FGate(std::move(Gate)),
          FFailOn(std::move(FailOn)) {}
    ~TGatedStream() override {
        {
            std::lock_guard Lock(FGate->Mutex);
            FGate->Destroyed = true;
        }
        FGate->Changed.notify_all();
    }
    void WriteString(const std::string& Text) override {
        {
            std::unique_lock Lock(FGate->Mutex);
            ++FGate->Entered;
            FGate->Changed.notify_all();
            FGate->Changed.wait(Lock, [&] { return FGate->Permits > 0; });
            --FGate->Permits;
        }
        if (!FFailOn.empty() && Text == FFailOn)
            throw EWriteError("Stream write error", EIO);
        for (size_t Done = 0; Done < Text.size();) {
            const int32_t Written = Write(Text.data() + Done, int32_t(Text.size() - Done));
            if (Written <= 0)
                throw EWriteError("Stream write error", EIO);
            Done += size_t(Written);
        }
    }

  private:
    std::shared_ptr<TGate> FGate;
    std::string FFailOn;
};

template <class TCondition> bool WaitUntil(TCondition Condition) {
    for (int Tries = 0; Tries < 10000 && !Condition(); ++Tries)
        std::this_thread::sleep_for(1ms);
    return Condition();
}

void ExpectBacklog(const TLogThread& Writer, uint64_t Texts, uint64_t Bytes) {
    const TBacklog Backlog = Writer.Backlog();
    EXPECT_EQ(Backlog.Texts, Texts);
    EXPECT_EQ(Backlog.Bytes, Bytes);
}

TEST(LogThread, AccountsForEveryTextThroughARun) {
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    const auto Gate = std::make_shared<TGate>();
    TSinkLog Log;
    TLogThread Writer(std::make_unique<TGatedStream>(Name, Gate), Log.Sink());
    ExpectBacklog(Writer, 0, 0);
    for (const char* Text : {"a", "bb", "ccc"})
        Writer.Add(Text);
    ASSERT_TRUE(Gate->WaitFor([&] { return Gate->Entered == 1; }));
    // The text being written still counts as queued.
    ExpectBacklog(Writer, 3, 6);
    EXPECT_EQ(Writer.TextsWritten(), 0u);
    Gate->Permit(1);
    ASSERT_TRUE(WaitUntil([&] { return Writer.TextsWritten() == 1; }));
    ExpectBacklog(Writer, 2, 5);

    Writer.RequestStop();
    Writer.RequestStop(); // once is enough; a second changes nothing
    Writer.Add("dropped after the stop request");
    ExpectBacklog(Writer, 2, 5);
    EXPECT_FALSE(Writer.WaitUntilEnded(20ms));
    EXPECT_FALSE(Writer.Ended());
    Gate->Permit(2);
    ASSERT_TRUE(Writer.WaitUntilEnded(10s));
    EXPECT_TRUE(Writer.Ended());
    EXPECT_EQ(Writer.TextsWritten(), 3u);
    ExpectBacklog(Writer, 0, 0);
    EXPECT_FALSE(Writer.Failure());
    EXPECT_EQ(ReadFile(Name), "abbccc");
    EXPECT_EQ(Log.Count(), 0u);
}

TEST(LogThread, AfterAWriteErrorLaterTextsNeverReachTheFile) {
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    const auto Gate = std::make_shared<TGate>();
    Gate->Permit(100);
    TSinkLog Log;
    {
        TLogThread Writer(std::make_unique<TGatedStream>(Name, Gate, "fails\r\n"), Log.Sink());
        for (const char* Text : {"first\r\n", "fails\r\n", "queued behind\r\n", "and this\r\n"})
            Writer.Add(Text);
        ASSERT_EQ(Log.Reported.get_future().wait_for(10s), std::future_status::ready);
        Writer.Add("added after the error\r\n");
        ASSERT_TRUE(Writer.WaitUntilEnded(10s));
        // The stream lives until the destructor; what it was asked to write is final by now.
        EXPECT_EQ(Gate->Entered, 2);
        ExpectBacklog(Writer, 0, 0);
        const std::optional<TLogFailure> Failure = Writer.Failure();
        ASSERT_TRUE(Failure);
        EXPECT_EQ(Failure->Error.ClassName, "EWriteError");
        EXPECT_EQ(Failure->Error.Message, "Stream write error");
        EXPECT_EQ(Failure->Error.SystemError, EIO);
        EXPECT_EQ(Failure->TextsWritten, 1u);
        // Giving up afterwards does not hide the error that came first.
        Writer.Abandon();
        EXPECT_TRUE(Writer.Failure());
    }
    EXPECT_EQ(ReadFile(Name), "first\r\n");
    ASSERT_EQ(Log.Count(), 1u);
    EXPECT_EQ(Log.Errors[0].ClassName, "EWriteError");
    EXPECT_EQ(Log.Errors[0].SystemError, EIO);
}

// A write() stuck in the kernel cannot be called back: Abandon and the destructor must still
// return at once, and the worker, holding what it needs, ends cleanly whenever the write returns.
TEST(LogThread, AbandonReturnsAtOnceWhileAWriteIsStuck) {
    using TClock = std::chrono::steady_clock;
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    const auto Gate = std::make_shared<TGate>();
    TSinkLog Log;
    std::optional<TLogThread> Writer(std::in_place, std::make_unique<TGatedStream>(Name, Gate),
                                     Log.Sink());
    Writer->Add("stuck\r\n");
    Writer->Add("queued\r\n");
    ASSERT_TRUE(Gate->WaitFor([&] { return Gate->Entered == 1; }));

    const auto AbandonStart = TClock::now();
    Writer->Abandon();
    const auto AbandonTime = TClock::now() - AbandonStart;
    Writer->Add("added after giving up\r\n");
    ExpectBacklog(*Writer, 1, 7); // only the stuck text is left
    EXPECT_FALSE(Writer->Ended());
    const auto DestroyStart = TClock::now();
    Writer.reset();
    const auto DestroyTime = TClock::now() - DestroyStart;
    EXPECT_LT(AbandonTime, 100ms);
    EXPECT_LT(DestroyTime, 100ms);
    {
        std::lock_guard Lock(Gate->Mutex);
        EXPECT_FALSE(Gate->Destroyed); // the worker still holds the stream
    }

    Gate->Permit(1);
    ASSERT_TRUE(Gate->WaitFor([&] { return Gate->Destroyed; }));
    // The write that was under way ended whole; nothing queued behind it was written.
    EXPECT_EQ(ReadFile(Name), "stuck\r\n");
    EXPECT_EQ(Log.Count(), 0u);
}

TEST(LogThread, AbandonEndsAnIdleWorkerAtOnce) {
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    TSinkLog Log;
    TLogThread Writer(Name, Log.Sink());
    Writer.Add("written\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Writer.TextsWritten() == 1; }));
    Writer.Abandon();
    EXPECT_TRUE(Writer.WaitUntilEnded(10s));
    EXPECT_FALSE(Writer.Failure());
    EXPECT_EQ(ReadFile(Name), "written\r\n");
    EXPECT_EQ(Log.Count(), 0u);
}

} // namespace
