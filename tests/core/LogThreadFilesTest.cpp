// The writer's change of file for a log in parts: what was queued before it is in the old file,
// which is closed by the time the change counts as written; what comes after goes to the new one.

#include "core/LogThread.h"
#include "support/OpenHandles.h"
#include "support/ScratchDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool WaitForTexts(const TLogThread& Writer, uint64_t Count) {
    for (int Try = 0; Try < 500 && Writer.TextsWritten() < Count; ++Try)
        std::this_thread::sleep_for(2ms);
    return Writer.TextsWritten() >= Count;
}

TEST(LogThreadFiles, TextsGoToTheFileTheyWereQueuedForAndTheOldOneIsClosedFirst) {
    for (const std::chrono::milliseconds Sync : {0ms, 1000ms}) {
        SCOPED_TRACE(Sync.count());
        TScratchDir Dir;
        const std::string First = Dir.File("run_0001.csv"), Second = Dir.File("run_0002.csv"),
                          Third = Dir.File("run_0003.csv");
        {
            TLogThread Writer(std::make_unique<TLogStream>(First, LogStreamMode::NewLog));
            Writer.SetSyncInterval(Sync);
            Writer.Add("header\r\n");
            Writer.Add("1\r\n2\r\n");
            Writer.AddNextFile(std::make_unique<TLogStream>(Second, LogStreamMode::NewLog));
            ASSERT_TRUE(WaitForTexts(Writer, 3));
            EXPECT_FALSE(OpenInThisProcess(First)) << "the finished part is still open";
            EXPECT_TRUE(OpenInThisProcess(Second));
            Writer.Add("header\r\n");
            Writer.Add("3\r\n");
            Writer.AddNextFile(std::make_unique<TLogStream>(Third, LogStreamMode::NewLog));
            Writer.Add("header\r\n");
        }
        EXPECT_EQ(ReadFile(First), "header\r\n1\r\n2\r\n");
        EXPECT_EQ(ReadFile(Second), "header\r\n3\r\n");
        EXPECT_EQ(ReadFile(Third), "header\r\n");
        EXPECT_FALSE(OpenInThisProcess(Third));
    }
}

// After the stop nothing more is taken: a change of file queued then is dropped with its file.
TEST(LogThreadFiles, AChangeAfterTheStopIsDropped) {
    TScratchDir Dir;
    const std::string First = Dir.File("a.csv"), Second = Dir.File("b.csv");
    TLogThread Writer(std::make_unique<TLogStream>(First, LogStreamMode::NewLog));
    Writer.Add("kept\r\n");
    Writer.RequestStop();
    Writer.AddNextFile(std::make_unique<TLogStream>(Second, LogStreamMode::NewLog));
    ASSERT_TRUE(Writer.WaitUntilEnded(2s));
    EXPECT_EQ(Writer.TextsWritten(), 1u);
    EXPECT_EQ(ReadFile(First), "kept\r\n");
    EXPECT_FALSE(OpenInThisProcess(Second));
}

} // namespace
