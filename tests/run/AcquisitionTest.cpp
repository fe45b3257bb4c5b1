// The device and log-file side of Start, the tick and Stop, against the scripted device library.

#include "run/Acquisition.h"

#include "core/CsvFormat.h"
#include "device/ScriptedLibrary.h"
#include "run/RunMessages.h"
#include "support/ScratchDir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The exact bytes every log here starts with when the separator is '.', three quoted column names
// ended by CR LF. The tests compare whole files against Header plus rows, so any change to the
// writer's header breaks each file comparison here. The comma test builds its own header with
// CsvHeader(',') instead.
const std::string Header = "\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n";

// Takes the ticks first, while TScanRecord lists Volts0, Volts1, Ticks, and reorders them for it.
// The files show 32 ticks to a microsecond: Scan(64, ...) is written with time stamp 2, and
// Scan(160, ...) with 5.
TScanRecord Scan(double Ticks, double Volts0, double Volts1) {
    return {Volts0, Volts1, Ticks};
}

// A Stop that also waits until the log is closed, as the callers of these tests expect.
TStopResult StopAndWait(TAcquisition& Acquisition) {
    // Stop returns before the writer has finished. Waiting for the log to close, with a 10 s
    // bound, makes every ReadFile that follows see the whole file. If the writer stalls, the test
    // fails instead of hanging.
    const TStopResult Result = Acquisition.Stop();
    EXPECT_TRUE(Acquisition.WaitLogClosed(std::chrono::seconds(10)));
    return Result;
}

// Each test runs in a fresh directory of its own, which is also the current directory, so that
// relative log names (the time-stamped ones) land there.
class AcquisitionTest : public ::testing::Test {
  protected:
    // The scratch directory is made before it becomes the current directory. TearDown restores the
    // old directory before deleting the scratch, so the directory being removed is never the
    // current one.
    void SetUp() override {
        FScratch.emplace();
        FDir = FScratch->Path();
        FOldDir = fs::current_path();
        fs::current_path(FDir);
    }
    void TearDown() override {
        fs::current_path(FOldDir);
        FScratch.reset();
    }

    // Gives an absolute path under the scratch directory. A test that needs a relative name, like
    // the time-stamped one, relies on the current directory set in SetUp instead.
    TStartOptions LoggedTo(const std::string& Name) {
        TStartOptions Options;
        Options.DeviceIndex = 0;
        Options.Naming = TLogNaming::GivenName;
        Options.GivenName = (FDir / Name).string();
        return Options;
    }

    TScriptedLibrary FLibrary;
    std::optional<TScratchDir> FScratch;
    fs::path FDir, FOldDir;
};

TEST_F(AcquisitionTest, LoggedRunWritesTheHeaderThenEveryScanInOrderOneTextPerTick) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options = LoggedTo("run.csv");
    // A range index of -1 reaches the device as the byte 0xFF, as both RangeConfig and the config
    // passed to each library call show.
    Options.DeviceIndex = 2;
    Options.AD0RangeIndex = 3;
    Options.AD1RangeIndex = -1;

    // Three reads, the middle one empty. All three ticks still report Read, and the last read's
    // second scan (47.5 ticks, time stamp 1) is written after the 5 µs row: rows keep the device's
    // order and are never sorted.
    FLibrary.Reads = {{0, {Scan(64, 1.25, -0.5), Scan(96, 1.5, -0.25), Scan(128, 0, 0)}},
                      {0, {}},
                      {0, {Scan(160, 2.0 / 3, 0.00005), Scan(47.5, -0.000030517578125, 10)}}};

    const TStartResult Started = Acquisition.Start(Options);
    EXPECT_EQ(Started.Failure, TStartFailure::None);
    EXPECT_TRUE(Acquisition.Running());
    ASSERT_NE(Acquisition.LogThread(), nullptr);
    EXPECT_EQ(Acquisition.RangeConfig()[0], 3);
    EXPECT_EQ(Acquisition.RangeConfig()[1], 0xFF);
    for (int I = 0; I < 3; ++I)
        EXPECT_TRUE(Acquisition.Tick('.').Read);
    const TStopResult Stopped = StopAndWait(Acquisition);
    EXPECT_EQ(Stopped.Status, 0u);
    EXPECT_EQ(Stopped.IOStatus, 0u);
    EXPECT_EQ(Stopped.FailedReads, 0u);
    EXPECT_EQ(Acquisition.LogThread(), nullptr);
    EXPECT_FALSE(Acquisition.Running());

    // Doubles are written with at most 15 significant digits (2/3 becomes 0.666666666666667).
    // Small magnitudes use an E exponent with no padding: 0.00005 becomes 5E-5.
    EXPECT_EQ(ReadFile(FDir / "run.csv"), Header + "2,1.25,-0.5\r\n"
                                                   "3,1.5,-0.25\r\n"
                                                   "4,0,0\r\n"
                                                   "5,0.666666666666667,5E-5\r\n"
                                                   "1,-3.0517578125E-5,10\r\n");
    // The header, then one text for each tick that delivered scans.
    EXPECT_EQ(Acquisition.QueuedTexts(), 3u);
    // The last reading is the final scan of the final read, whose time stamp of 1 is the lowest of
    // the run, not the latest in time.
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 1u);
    EXPECT_EQ(Acquisition.LastReading().Volts0, -0.000030517578125);
    EXPECT_EQ(Acquisition.LastReading().Volts1, 10);

    // The library received exactly this, in this order.
    EXPECT_EQ(FLibrary.CallNames(),
              (std::vector<std::string>{"VORDAX_ClearFIFO", "ADC_SetConfig",
                                        "ADC_BulkContinuousRingStart", "ADC_ReadData",
                                        "ADC_ReadData", "ADC_ReadData", "ADC_BulkContinuousEnd"}));
    // Each call's first argument is the device index 2. SetConfig receives the two range bytes {3,
    // 0xFF} as its config.
    EXPECT_EQ(FLibrary.Calls[0].Args, (std::vector<uint64_t>{2, 0}));
    EXPECT_EQ(FLibrary.Calls[1].Args, (std::vector<uint64_t>{2, 2}));
    EXPECT_EQ(FLibrary.Calls[1].Config, (std::vector<uint8_t>{3, 0xFF}));
    EXPECT_EQ(FLibrary.Calls[2].Args, (std::vector<uint64_t>{2, 0x4000000, 2048}));
    for (const TScriptedCall& Read : FLibrary.CallsTo("ADC_ReadData")) {
        // Every read asks for 42 scans, the same count the capacity test below treats as the most
        // one read can return, and waits at most 0.1 s.
        EXPECT_EQ(Read.Args, (std::vector<uint64_t>{2, 42}));
        EXPECT_EQ(Read.Config, (std::vector<uint8_t>{3, 0xFF}));
        EXPECT_EQ(Read.Timeout, 0.1);
    }
    EXPECT_EQ(FLibrary.Calls[6].Args, (std::vector<uint64_t>{2, 0}));
}

// With three ticks per text, only ticks that deliver scans count toward the three. Eight reads
// with an empty one at index 4 give rows 1 to 3 in the first text and rows 4 to 6 in the second,
// so the seventh row waits until Stop flushes it. That takes the count from 3 to 4.
TEST_F(AcquisitionTest, RowsOfSeveralTicksGoToTheWriterAsOneTextWithTheSameBytes) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options = LoggedTo("batched.csv");
    Options.TicksPerText = 3;
    std::string Expected = Header;
    for (uint32_t T = 1; T <= 7; ++T) {
        FLibrary.Reads.push_back({0, {Scan(32.0 * T, T, -1.0 * T)}});
        AppendCsvRow(Expected, T, T, -1.0 * T, '.');
    }
    FLibrary.Reads.insert(FLibrary.Reads.begin() + 4, TScriptedRead{0, {}});
    Acquisition.Start(Options);
    for (int I = 0; I < 8; ++I)
        Acquisition.Tick('.');
    // The header, two texts of three ticks with scans, and the seventh tick's row still waiting.
    EXPECT_EQ(Acquisition.QueuedTexts(), 3u);
    StopAndWait(Acquisition);
    EXPECT_EQ(Acquisition.QueuedTexts(), 4u);
    EXPECT_EQ(ReadFile(FDir / "batched.csv"), Expected);
    // The closing line comes from the last reading's time stamp of 7 (ticks 224).
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{"Logged to 7\u00B5s."}));
}

TEST_F(AcquisitionTest, CommaDecimalSeparatorReachesHeaderAndRows) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options = LoggedTo("comma.csv");
    Options.DecimalSeparator = ',';
    FLibrary.Reads = {{0, {Scan(64, 1.25, -0.5)}}};
    Acquisition.Start(Options);
    // The separator is read at each tick: a change during the run applies from the next row on.
    EXPECT_TRUE(Acquisition.Tick(',').Read);
    StopAndWait(Acquisition);
    // With ',' as the decimal mark, the fields are separated by ';' instead, in the header and in
    // the rows alike.
    EXPECT_EQ(ReadFile(FDir / "comma.csv"), CsvHeader(',') + "2;1,25;-0,5\r\n");
}

// A limit of 25 scans over reads of 20, a failure, 10 and 3: the file holds exactly the first 25,
// the reading shows the 25th, and the run says it is done from the read that reached the limit.
TEST_F(AcquisitionTest, AScanLimitTakesExactlyThatManyScans) {
    // Scan K has ticks 32K, so its time stamp and Volts0 are both K, and each row can be checked
    // by its number.
    const auto Scans = [](uint32_t First, uint32_t Count) {
        TScriptedRead Read;
        for (uint32_t K = First; K < First + Count; ++K)
            Read.Scans.push_back(Scan(32.0 * K, K, -1.0 * K));
        return Read;
    };
    for (const bool Logged : {true, false}) {
        SCOPED_TRACE(Logged ? "logged" : "not logged");
        // Tick 1 takes 20 scans. Tick 2 fails with status 5 and takes none. Tick 3 reads 10 but
        // keeps only 21 to 25 and reports the limit. Tick 4 reads 31 to 33 and keeps nothing.
        FLibrary.Reads = {Scans(1, 20), {5, {}}, Scans(21, 10), Scans(31, 3)};
        TAcquisition Acquisition(FLibrary.Table());
        TStartOptions Options = Logged ? LoggedTo("limit.csv") : TStartOptions{};
        Options.ScanLimit = 25;
        Acquisition.Start(Options);
        EXPECT_FALSE(Acquisition.Tick('.').LimitReached);
        EXPECT_FALSE(Acquisition.Tick('.').LimitReached);
        EXPECT_EQ(Acquisition.FailedReads(), 1u);
        const TTickResult Reached = Acquisition.Tick('.');
        EXPECT_TRUE(Reached.LimitReached);
        EXPECT_EQ(Reached.Scans.size(), 5u);
        EXPECT_EQ(Acquisition.LastReading().Timestamp, 25u);
        // Read on regardless, nothing more is taken.
        const TTickResult After = Acquisition.Tick('.');
        EXPECT_TRUE(After.LimitReached);
        EXPECT_TRUE(After.Scans.empty());
        EXPECT_EQ(Acquisition.LastReading().Timestamp, 25u);
        StopAndWait(Acquisition);
        // RowsProduced counts scans taken whether or not a file is written. RowsWritten and
        // BytesWritten exist only for the logged run.
        EXPECT_EQ(Acquisition.RowsProduced(), 25u);
        if (Logged) {
            std::string Expected = Header;
            for (uint32_t K = 1; K <= 25; ++K)
                AppendCsvRow(Expected, K, K, -1.0 * K, '.');
            EXPECT_EQ(ReadFile(FDir / "limit.csv"), Expected);
            EXPECT_EQ(Acquisition.RowsWritten(), 25u);
            // BytesWritten includes the header's bytes, so it equals the whole file's size.
            EXPECT_EQ(Acquisition.BytesWritten(), Expected.size());
        }
    }
}

// The signed index -1 reaches every library call, not only the first, as the first argument
// 0xFFFFFFFF.
TEST_F(AcquisitionTest, DeviceIndexMinusOneReachesTheLibraryUnsigned) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options;
    Options.DeviceIndex = -1;
    Acquisition.Start(Options);
    Acquisition.Tick('.');
    StopAndWait(Acquisition);
    for (const TScriptedCall& Call : FLibrary.Calls)
        EXPECT_EQ(Call.Args.at(0), 0xFFFFFFFFu) << Call.Function;
}

struct TNoLogCase {
    const char* Name;
    TLogNaming Naming;
    std::string GivenName;
};

class AcquisitionNoLogTest : public AcquisitionTest,
                             public ::testing::WithParamInterface<TNoLogCase> {};

// Both cases run with no writer and no file: naming None even with a name given, and GivenName
// naming with an empty name.
TEST_P(AcquisitionNoLogTest, RunsWithoutWriterOrFileAndTakesTheLastScan) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options;
    Options.Naming = GetParam().Naming;
    Options.GivenName = GetParam().GivenName;
    FLibrary.Reads = {
        {0, {Scan(64, 1, 2), Scan(96, 3, 4), Scan(128, 5, 6), Scan(160, 7, 8), Scan(192, 9, -10)}}};

    EXPECT_EQ(Acquisition.Start(Options).Failure, TStartFailure::None);
    EXPECT_EQ(Acquisition.LogThread(), nullptr);
    EXPECT_TRUE(Acquisition.LogFileName().empty());
    EXPECT_TRUE(Acquisition.Tick('.').Read);
    // One read of five scans: the last reading is the fifth, 192 ticks, time stamp 6.
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 6u);
    EXPECT_EQ(Acquisition.LastReading().Volts0, 9);
    EXPECT_EQ(Acquisition.LastReading().Volts1, -10);
    StopAndWait(Acquisition);
    EXPECT_EQ(Acquisition.QueuedTexts(), 0u);
    // The scratch directory is also the current directory, so even a relatively named file would
    // show up here.
    EXPECT_TRUE(fs::is_empty(FDir));
}

INSTANTIATE_TEST_SUITE_P(Cases, AcquisitionNoLogTest,
                         ::testing::Values(TNoLogCase{"DontLog", TLogNaming::None, "ignored.csv"},
                                           TNoLogCase{"EmptyGivenName", TLogNaming::GivenName, ""}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AcquisitionTest, TimestampedNameComesFromTheLocalTimeOfTheStart) {
    TAcquisition Acquisition(FLibrary.Table());
    TStartOptions Options;
    Options.Naming = TLogNaming::Timestamped;
    // tm_year counts from 1900 and tm_mon from 0, so month 4 is written as 05. The name is built
    // from these fields, not from the clock, and is relative, so it lands in the current
    // directory.
    Options.LocalTime.tm_year = 2024 - 1900;
    Options.LocalTime.tm_mon = 4;
    Options.LocalTime.tm_mday = 1;
    Options.LocalTime.tm_hour = 9;
    Options.LocalTime.tm_min = 5;
    Options.LocalTime.tm_sec = 3;
    Acquisition.Start(Options);
    EXPECT_EQ(Acquisition.LogFileName(), "Log 20240501_090503.csv");
    StopAndWait(Acquisition);
    // No tick ran, so the file holds only the header.
    EXPECT_EQ(ReadFile(FDir / "Log 20240501_090503.csv"), Header);
}

struct TStartFailureCase {
    const char* Name;
    uint32_t SetConfigStatus, RingStartStatus;
    TStartFailure Failure;
    uint32_t Status;
    std::vector<std::string> Calls;
};

class AcquisitionStartFailureTest : public AcquisitionTest,
                                    public ::testing::WithParamInterface<TStartFailureCase> {};

// The library is asked for each call in the list, and the calls stop at the first one that fails.
// That failing status is returned unchanged in Result.Status.
TEST_P(AcquisitionStartFailureTest, LeavesAHeaderOnlyFileAndNoWriterThenALaterStartWorks) {
    const TStartFailureCase& Case = GetParam();
    TAcquisition Acquisition(FLibrary.Table());
    FLibrary.SetConfigStatus = Case.SetConfigStatus;
    FLibrary.RingStartStatus = Case.RingStartStatus;

    const TStartResult Result = Acquisition.Start(LoggedTo("failed.csv"));
    EXPECT_EQ(Result.Failure, Case.Failure);
    EXPECT_EQ(Result.Status, Case.Status);
    EXPECT_FALSE(Acquisition.Running());
    EXPECT_EQ(Acquisition.LogThread(), nullptr);
    // Released at once: the file is complete and closed when Start returns.
    EXPECT_EQ(ReadFile(FDir / "failed.csv"), Header);
    EXPECT_EQ(FLibrary.CallNames(), Case.Calls);

    FLibrary.SetConfigStatus = FLibrary.RingStartStatus = 0;
    FLibrary.Reads = {{0, {Scan(64, 1, 2)}}};
    // The same file name is used again. The file ends as one header and one row, so the second
    // Start replaces the header-only file instead of appending to it.
    EXPECT_EQ(Acquisition.Start(LoggedTo("failed.csv")).Failure, TStartFailure::None);
    ASSERT_NE(Acquisition.LogThread(), nullptr);
    Acquisition.Tick('.');
    StopAndWait(Acquisition);
    EXPECT_EQ(ReadFile(FDir / "failed.csv"), Header + "2,1,2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, AcquisitionStartFailureTest,
                         ::testing::Values(TStartFailureCase{"SetConfig",
                                                             0xFFFFFFFFu,
                                                             0,
                                                             TStartFailure::SetConfig,
                                                             0xFFFFFFFFu,
                                                             {"VORDAX_ClearFIFO", "ADC_SetConfig"}},
                                           TStartFailureCase{"RingStart",
                                                             0,
                                                             7,
                                                             TStartFailure::RingStart,
                                                             7,
                                                             {"VORDAX_ClearFIFO", "ADC_SetConfig",
                                                              "ADC_BulkContinuousRingStart"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The file is created before any device call. When its folder does not exist, Start throws
// EFCreateError, and the library sees no call at all.
TEST_F(AcquisitionTest, FileThatCannotBeCreatedStopsTheStartBeforeAnyDeviceCall) {
    TAcquisition Acquisition(FLibrary.Table());
    const TStartOptions Options = LoggedTo("missing/run.csv");
    try {
        Acquisition.Start(Options);
        FAIL() << "no error";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(Error.Message(), "Cannot create file " + Options.GivenName);
    }
    EXPECT_TRUE(FLibrary.Calls.empty());
    EXPECT_EQ(Acquisition.LogThread(), nullptr);
    EXPECT_FALSE(Acquisition.Running());
}

// A read with a nonzero status loses its scans even though they are present. The last reading
// stays all zeros until a good read arrives, and after a later failure it keeps the last good scan
// (time stamp 3).
TEST_F(AcquisitionTest, FailedReadsAreSkippedAndCountedForTheStop) {
    TAcquisition Acquisition(FLibrary.Table());
    FLibrary.Reads = {{5, {Scan(64, 1, 2)}}, {0, {Scan(96, 3, 4)}}, {9, {Scan(128, 5, 6)}}};
    Acquisition.Start(LoggedTo("failing.csv"));
    EXPECT_FALSE(Acquisition.Tick('.').Read);
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 0u);
    EXPECT_EQ(Acquisition.LastReading().Volts0, 0);
    EXPECT_TRUE(Acquisition.Tick('.').Read);
    EXPECT_FALSE(Acquisition.Tick('.').Read);
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 3u);
    EXPECT_EQ(Acquisition.LastReading().Volts0, 3);
    const TStopResult Stopped = StopAndWait(Acquisition);
    EXPECT_EQ(Stopped.FailedReads, 2u);
    // After failures with statuses 5 then 9, LastFailedStatus holds the most recent one.
    EXPECT_EQ(Stopped.LastFailedStatus, 9u);
    EXPECT_EQ(ReadFile(FDir / "failing.csv"), Header + "3,3,4\r\n");

    // Counted per run.
    Acquisition.Start(LoggedTo("next.csv"));
    // No reads are scripted for the second run and it never ticks. Its stop still reports zero
    // failures, because the count starts again at each Start.
    EXPECT_EQ(StopAndWait(Acquisition).FailedReads, 0u);
}

// A reported count of 43, 50 or 0xFFFFFFFF, all above the 42 scans requested, yields exactly the
// 42 scans present. The largest does not wrap around.
TEST_F(AcquisitionTest, ACountAboveTheCapacityIsTakenAsTheCapacity) {
    for (const uint32_t Reported : {43u, 50u, 0xFFFFFFFFu}) {
        TScriptedRead Read;
        for (int I = 0; I < 42; ++I)
            Read.Scans.push_back(Scan(32.0 * (I + 1), I, -I));
        Read.ReportedCount = Reported;
        FLibrary.Reads = {Read};
        TAcquisition Acquisition(FLibrary.Table());
        Acquisition.Start(LoggedTo("over.csv"));
        EXPECT_TRUE(Acquisition.Tick('.').Read);
        StopAndWait(Acquisition);
        std::string Expected = Header;
        for (int I = 0; I < 42; ++I)
            AppendCsvRow(Expected, I + 1, I, -I, '.');
        EXPECT_EQ(ReadFile(FDir / "over.csv"), Expected) << Reported;
        EXPECT_EQ(Acquisition.LastReading().Timestamp, 42u);
    }
}

// With no IO status set on the end call, as in the Clean case, the stop reports an IO status of 0.
struct TStopCase {
    const char* Name;
    uint32_t EndStatus;
    std::optional<uint32_t> EndIOStatus;
    uint32_t Status, IOStatus;
};

class AcquisitionStopTest : public AcquisitionTest,
                            public ::testing::WithParamInterface<TStopCase> {};

TEST_P(AcquisitionStopTest, ReportsTheEndStatusesAndStillClosesTheLog) {
    TAcquisition Acquisition(FLibrary.Table());
    FLibrary.EndStatus = GetParam().EndStatus;
    FLibrary.EndIOStatus = GetParam().EndIOStatus;
    FLibrary.Reads = {{0, {Scan(64, 1, 2)}}};
    Acquisition.Start(LoggedTo("stop.csv"));
    Acquisition.Tick('.');
    const TStopResult Stopped = StopAndWait(Acquisition);
    // Both statuses from the end call are passed through unchanged, and a failing end still lets
    // the row already queued reach the file.
    EXPECT_EQ(Stopped.Status, GetParam().Status);
    EXPECT_EQ(Stopped.IOStatus, GetParam().IOStatus);
    EXPECT_FALSE(Acquisition.Running());
    EXPECT_EQ(Acquisition.LogThread(), nullptr);
    EXPECT_EQ(ReadFile(FDir / "stop.csv"), Header + "2,1,2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquisitionStopTest,
    ::testing::Values(TStopCase{"Clean", 0, std::nullopt, 0, 0}, TStopCase{"EndError", 3, 8, 3, 8},
                      TStopCase{"IOError", 0, 8, 0, 8},
                      TStopCase{"AllBitsSet", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The acquisition is destroyed without a Stop. Its destructor still ends the device's acquisition
// and drains the queued rows into the file.
TEST_F(AcquisitionTest, DestroyedDuringARunEndsTheAcquisitionAndDrainsTheLog) {
    {
        TAcquisition Acquisition(FLibrary.Table());
        FLibrary.Reads = {{0, {Scan(64, 1, 2), Scan(96, 3, 4)}}};
        Acquisition.Start(LoggedTo("abandoned.csv"));
        Acquisition.Tick('.');
    }
    EXPECT_EQ(FLibrary.CallNames().back(), "ADC_BulkContinuousEnd");
    EXPECT_EQ(ReadFile(FDir / "abandoned.csv"), Header + "2,1,2\r\n3,3,4\r\n");
}

// Opening /dev/full succeeds but every write to it fails, so Start does not throw and the failure
// appears only in the writer.
TEST_F(AcquisitionTest, WriterErrorsReachTheSink) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make a write fail";
    std::vector<TErrorInfo> Errors;
    std::mutex ErrorsMutex;
    {
        // The sink may be called from the writer's thread, so the vector is locked. Errors is read
        // only after the inner scope has destroyed the acquisition.
        TAcquisition Acquisition(FLibrary.Table(), [&](const TErrorInfo& Error) {
            std::lock_guard Lock(ErrorsMutex);
            Errors.push_back(Error);
        });
        TStartOptions Options;
        Options.Naming = TLogNaming::GivenName;
        Options.GivenName = "/dev/full";
        Acquisition.Start(Options);
        StopAndWait(Acquisition);
    }
    // No tick ran, so the only bytes written are the header's, and they produce exactly one error,
    // of class EWriteError.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].ClassName, "EWriteError");
}

} // namespace
