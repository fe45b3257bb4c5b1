/*
 * Checks how RunStatus maps a stopped run, a read error and the log's outcome to an exit status.
 * Each input is built from a few flags, so one table covers each cause alone and mixes of two
 * causes.
 */
#include "run/RunStatus.h"

#include <gtest/gtest.h>

namespace {

// LastFailedStatus is 5 whenever FailedReads is above zero, and 0 otherwise.
TStopResult Stopped(uint32_t Status, uint32_t IOStatus, uint64_t FailedReads = 0,
                    uint64_t SkippedScans = 0) {
    TStopResult Result;
    Result.Status = Status;
    Result.IOStatus = IOStatus;
    Result.FailedReads = FailedReads;
    Result.LastFailedStatus = FailedReads > 0 ? 5 : 0;
    Result.SkippedScans = SkippedScans;
    return Result;
}

// The ways a run's log can end; Outcome builds the matching TLogOutcome for each.
enum TLog { NoLog, Whole, WriteFailed, RowsDropped, ReaderLeft };

TLogOutcome Outcome(TLog Log) {
    TLogOutcome Result;
    if (Log != NoLog)
        Result.FileName = "run.csv";
    if (Log == WriteFailed)
        Result.Failure = TErrorInfo{"EWriteError", "Stream write error", 28};
    if (Log == RowsDropped || Log == WriteFailed)
        Result.RowsLost = 12;
    // A reader that has left still leaves RowsLost at 40, yet the ReaderLeft case expects Done, so
    // RowsLost alone must not count as a log failure.
    if (Log == ReaderLeft) {
        Result.ReaderGone = true;
        Result.RowsLost = 40; // went nowhere once the reader had left, which is no loss
    }
    return Result;
}

// What a finished run means for the exit status, the lowest non-zero one winning.
TEST(RunStatus, EachOutcomeAndTheLowestOfSeveral) {
    struct Case {
        const char* Name;
        TStopResult Stopped;
        bool ReadError;
        TLog Log;
        TExitStatus Expected;
    };
    // The mixed cases fix the order of the outcomes: a failed log outweighs missing scans, and so
    // does a refusal by the device.
    const Case Cases[] = {
        {"Clean", Stopped(0, 0), false, Whole, TExitStatus::Done},
        {"NoLog", Stopped(0, 0), false, NoLog, TExitStatus::Done},
        {"EndRefused", Stopped(3, 0), false, Whole, TExitStatus::DeviceRefused},
        {"IOStatus", Stopped(0, 6), false, Whole, TExitStatus::DeviceRefused},
        {"ReadError", Stopped(0, 0), true, Whole, TExitStatus::DeviceRefused},
        {"WriteFailed", Stopped(0, 0), false, WriteFailed, TExitStatus::LogFailed},
        {"RowsDropped", Stopped(0, 0), false, RowsDropped, TExitStatus::LogFailed},
        {"ReaderLeft", Stopped(0, 0), false, ReaderLeft, TExitStatus::Done},
        {"ReadsFailed", Stopped(0, 0, 3), false, Whole, TExitStatus::ScansMissing},
        {"ScansSkipped", Stopped(0, 0, 0, 2), false, NoLog, TExitStatus::ScansMissing},
        {"LogAndScans", Stopped(0, 0, 3), false, WriteFailed, TExitStatus::LogFailed},
        {"DeviceAndScans", Stopped(0, 6, 3), false, NoLog, TExitStatus::DeviceRefused},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RunStatus(C.Stopped, C.ReadError, Outcome(C.Log)), C.Expected) << C.Name;
}

} // namespace
