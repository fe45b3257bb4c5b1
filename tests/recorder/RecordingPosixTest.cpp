// The recorder in the test's own process, ended the POSIX ways: a signal to the process, and
// standard output into a pipe whose reader leaves or never reads.

#include "recorder/RecorderFixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Signals sent to the test's own process while it records: the first stops the run as the window's
// Stop does, nothing the device delivered is lost.
TEST_F(RecorderTest, ASignalStopsTheRunAndKeepsEveryRowDelivered) {
    for (uint32_t I = 0; I < 1000; ++I)
        Library.Reads.push_back(Scans(1 + 3 * I, 3));
    std::thread Sender([] {
        std::this_thread::sleep_for(150ms);
        kill(getpid(), SIGTERM);
    });
    const int Status = Run({"-o", "run.csv"});
    Sender.join();
    EXPECT_EQ(Status, 0);
    const uint32_t Delivered = 3 * (1000 - static_cast<uint32_t>(Library.Reads.size()));
    ASSERT_GT(Delivered, 0u);
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, Delivered));
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    EXPECT_EQ(MessageLines().back(), std::to_string(Delivered) + " rows written to run.csv.");
}

// Standard output into a reader that takes the header and two rows and leaves, as `| head -n 3`
// does: the recording stops by itself, says nothing of the closed output, and exits with 0.
TEST_F(RecorderTest, AReaderOfStandardOutputThatLeavesEndsTheRunQuietly) {
    for (uint32_t I = 0; I < 1000; ++I)
        Library.Reads.push_back(Scans(1 + 2 * I, 2));
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    Context.IO.Output = Pipe[1];
    std::string Taken;
    std::thread Reader([&] {
        char C;
        int Lines = 0;
        while (Lines < 3 && read(Pipe[0], &C, 1) == 1) {
            Taken += C;
            Lines += C == '\n';
        }
        close(Pipe[0]);
    });
    const int Status = Run({"-o", "-", "-t", "5"});
    Reader.join();
    close(Pipe[1]);
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(Taken, Header + RowsOf(1, 2));
    const std::vector<std::string> Printed = MessageLines();
    ASSERT_EQ(Printed.size(), 6u) << Messages();
    EXPECT_EQ(Printed[3], "Stopped.");
    EXPECT_TRUE(Printed[4].starts_with("Logged to ")) << Printed[4];
    EXPECT_TRUE(Printed[5].ends_with(" written to standard output.")) << Printed[5];
    EXPECT_LT(Library.CallsTo("ADC_ReadData").size(), 100u) << "ran on after the reader left";
}

// Standard output into a pipe nobody reads: the first signal stops the run but the log cannot
// drain; the second gives up on what is queued and ends at once, saying what was dropped.
TEST_F(RecorderTest, ASecondSignalGivesUpOnALogThatCannotDrain) {
    for (uint32_t I = 0; I < 1000; ++I)
        Library.Reads.push_back(Scans(1 + 20 * I, 20));
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // A small pipe fills within a few reads.
    fcntl(Pipe[1], F_SETPIPE_SZ, 4096);
    Context.IO.Output = Pipe[1];
    std::thread Sender([] {
        std::this_thread::sleep_for(300ms);
        kill(getpid(), SIGINT);
        std::this_thread::sleep_for(1500ms);
        kill(getpid(), SIGINT);
    });
    const auto Began = std::chrono::steady_clock::now();
    const int Status = Run({"-o", "-"});
    const auto Took = std::chrono::steady_clock::now() - Began;
    Sender.join();
    // The abandoned writer is still in its write(); a reader gone at last lets it end.
    close(Pipe[0]);
    close(Pipe[1]);
    EXPECT_EQ(Status, 3);
    EXPECT_LT(Took, 3s);
    const std::vector<std::string> Printed = MessageLines();
    ASSERT_EQ(Printed.size(), 9u) << Messages();
    EXPECT_EQ(Printed[3], "Stopped.");
    EXPECT_TRUE(Printed[4].starts_with("Still writing ")) << Printed[4];
    EXPECT_TRUE(Printed[4].ends_with(" to standard output\u2026")) << Printed[4];
    EXPECT_EQ(Printed[5], "A signal (Ctrl+C) now drops them and ends at once.");
    EXPECT_TRUE(Printed[6].starts_with("Gave up writing standard output: ")) << Printed[6];
    EXPECT_TRUE(Printed[7].starts_with("Logged to ")) << Printed[7];
    EXPECT_TRUE(Printed[7].ends_with(" rows were not saved.")) << Printed[7];
    EXPECT_TRUE(Printed[8].ends_with(" written to standard output.")) << Printed[8];
}

} // namespace
