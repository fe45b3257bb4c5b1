// What a run does when the machine misbehaves: a log file that stops taking data (full, over its
// size limit, stalled), a device that goes silent, scans with time stamps that cannot be
// converted. Each case checks the file and the lines the user is told.

#include "core/CsvFormat.h"
#include "device/ScriptedLibrary.h"
#include "run/Acquisition.h"
#include "run/RunMessages.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string Header = "\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n";
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TScanRecord Scan(double Ticks, double Volts0, double Volts1) {
    return {Volts0, Volts1, Ticks};
}

// A read of Count scans numbered from First: scan k has the time stamp k µs.
TScriptedRead Scans(uint32_t First, uint32_t Count) {
    TScriptedRead Read;
    for (uint32_t K = First; K < First + Count; ++K)
        Read.Scans.push_back(Scan(32.0 * K, K * 0.001, -1.0 * K));
    return Read;
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// Waits until Condition holds, for at most five seconds.
template <class TCondition> bool WaitFor(TCondition Condition) {
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RunFault : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string Template = (fs::path(::testing::TempDir()) / "runfault-XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        FDir = Template;
    }
    void TearDown() override { fs::remove_all(FDir); }

    TStartOptions LoggedTo(const std::string& Path) {
        TStartOptions Options;
        Options.DeviceIndex = 0;
        Options.Naming = TLogNaming::GivenName;
        Options.GivenName = Path;
        return Options;
    }

    TScriptedLibrary FLibrary;
    fs::path FDir;
};

// A log stream on a real file that fails like a full disk once it has written Good texts: the
// file keeps exactly those, as the real stream guarantees.
class TFillingStream : public TLogStream {
  public:
    TFillingStream(const std::string& Name, int Good)
        : TLogStream(Name, LogStreamMode::ReplacedLog), FGood(Good) {}
    void WriteString(const std::string& Text) override {
        if (FGood-- <= 0)
            throw EWriteError("Stream write error", ENOSPC);
        TLogStream::WriteString(Text);
    }

  private:
    std::atomic<int> FGood;
};

TEST_F(RunFault, AFullDiskIsReportedAtOnceAndStopCountsTheRowsTheFileLacks) {
    std::vector<TErrorInfo> SinkErrors;
    TAcquisition Acquisition(FLibrary.Table(),
                             [&](const TErrorInfo& Error) { SinkErrors.push_back(Error); });
    const std::string Path = (FDir / "full.csv").string();
    // The header and the first tick's text fit; the second tick's does not.
    FLibrary.Reads = {Scans(1, 3), Scans(4, 2), Scans(6, 4), Scans(10, 1)};
    ASSERT_EQ(Acquisition.Start(LoggedTo(Path), std::make_unique<TFillingStream>(Path, 2)).Failure,
              TStartFailure::None);

    EXPECT_TRUE(Acquisition.Tick('.').Lines.empty());
    EXPECT_TRUE(Acquisition.Tick('.').Lines.empty());
    ASSERT_TRUE(WaitFor([&] { return Acquisition.LogThread()->Failure().has_value(); }));
    // The next read tells the user, once, with the file, the reason and what the file holds.
    const TTickResult Told = Acquisition.Tick('.');
    EXPECT_TRUE(Told.Read);
    EXPECT_EQ(Told.Lines,
              (std::vector<std::string>{"Log write failed after 3\u00B5s: No space left "
                                        "on device (" +
                                        Path + ")."}));
    EXPECT_TRUE(Acquisition.Tick('.').Lines.empty());
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 10u);

    const TStopResult Stopped = Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(EndLines(Stopped), (std::vector<std::string>{"Stopped."}));
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{"Logged to 3\u00B5s; 7 rows were not saved."}));
    EXPECT_EQ(ReadFile(Path), Header + "1,0.001,-1\r\n2,0.002,-2\r\n3,0.003,-3\r\n");
    // The window's box still comes from the writer's own report.
    ASSERT_EQ(SinkErrors.size(), 1u);
    EXPECT_EQ(SinkErrors[0].ClassName, "EWriteError");
    EXPECT_EQ(SinkErrors[0].Message, "Stream write error");
}

TEST_F(RunFault, AFailureDuringTheFinalDrainIsToldAtStop) {
    TAcquisition Acquisition(FLibrary.Table());
    const std::string Path = (FDir / "late.csv").string();
    FLibrary.Reads = {Scans(1, 2), Scans(3, 2)};
    Acquisition.Start(LoggedTo(Path), std::make_unique<TFillingStream>(Path, 2));
    Acquisition.Tick('.');
    Acquisition.Tick('.');
    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{
                  "Log write failed after 2\u00B5s: No space left on device (" + Path + ").",
                  "Logged to 2\u00B5s; 2 rows were not saved."}));
}

TEST_F(RunFault, DevFullKeepsNoRowAndSaysSo) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make a write fail";
    TAcquisition Acquisition(FLibrary.Table());
    FLibrary.Reads = {Scans(1, 2)};
    Acquisition.Start(LoggedTo("/dev/full"));
    ASSERT_TRUE(WaitFor([&] { return Acquisition.LogThread()->Failure().has_value(); }));
    EXPECT_EQ(Acquisition.Tick('.').Lines,
              (std::vector<std::string>{"Log write failed before the first row: No space left on "
                                        "device (/dev/full)."}));
    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{"Logged no rows; 2 rows were not saved."}));
}

// A log on a pipe whose reader reads the header and the first tick's rows, then leaves (`| head`).
// Where the caller said the reader may leave, that is the end of the log and no failure; anywhere
// else it is a failed write like any other.
struct TReaderLeavesCase {
    const char* Name;
    bool ReaderMayLeave;
    std::vector<std::string> TickLines;
    std::vector<std::string> ClosedLines;
};

class ReaderLeaves : public RunFault, public ::testing::WithParamInterface<TReaderLeavesCase> {};

TEST_P(ReaderLeaves, EndsTheLogQuietlyOnlyWhereTheReaderMayLeave) {
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    TAcquisition Acquisition(FLibrary.Table(), [](const TErrorInfo&) {});
    TStartOptions Options;
    Options.ReaderMayLeave = GetParam().ReaderMayLeave;
    FLibrary.Reads = {Scans(1, 2), Scans(3, 3), Scans(6, 1)};
    Acquisition.Start(Options, std::make_unique<TLogStream>(TAdoptDescriptor{}, Pipe[1], "pipe"));
    close(Pipe[1]); // the log writes to a duplicate of its own

    EXPECT_TRUE(Acquisition.Tick('.').Lines.empty());
    const std::string Wanted = Header + "1,0.001,-1\r\n2,0.002,-2\r\n";
    std::string Read(Wanted.size(), '\0');
    size_t Got = 0;
    while (Got < Read.size()) {
        const ssize_t Count = read(Pipe[0], Read.data() + Got, Read.size() - Got);
        ASSERT_GT(Count, 0);
        Got += size_t(Count);
    }
    EXPECT_EQ(Read, Wanted);
    close(Pipe[0]);

    const TTickResult Second = Acquisition.Tick('.');
    EXPECT_FALSE(Second.ReaderGone);
    ASSERT_TRUE(WaitFor([&] { return Acquisition.LogThread()->Failure().has_value(); }));
    const TTickResult Third = Acquisition.Tick('.');
    EXPECT_EQ(Third.Lines, GetParam().TickLines);
    EXPECT_EQ(Third.ReaderGone, GetParam().ReaderMayLeave);
    EXPECT_EQ(Acquisition.BytesWritten(), Wanted.size());

    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(Acquisition.LogOutcome().ReaderGone, GetParam().ReaderMayLeave);
    EXPECT_EQ(Acquisition.LogOutcome().Failure.has_value(), !GetParam().ReaderMayLeave);
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              GetParam().ClosedLines);
    EXPECT_EQ(Acquisition.RowsWritten(), 2u);
}

// Rows the file can no longer take still reach whoever else is told of the rows (the recorder's
// broker): every row of the run once, in order, those before the failure and those after.
TEST_F(RunFault, RowsTheFileCannotTakeStillGoToTheOtherTaker) {
    TAcquisition Acquisition(FLibrary.Table());
    const std::string Path = (FDir / "full.csv").string();
    FLibrary.Reads = {Scans(1, 3), Scans(4, 2), Scans(6, 4), Scans(10, 1), Scans(11, 5)};
    TStartOptions Options = LoggedTo(Path);
    // Two ticks to a text: the failure finds rows waiting for the writer.
    Options.TicksPerText = 2;
    std::string Told;
    uint64_t Count = 0;
    Options.OnRows = [&](const std::string& Text, uint64_t Rows) {
        Told += Text;
        Count += Rows;
    };
    // Only the header fits: the first text of rows (1 to 5) fails, and the next read may or may
    // not find that out before its rows wait for the writer; either way they go on.
    ASSERT_EQ(Acquisition.Start(Options, std::make_unique<TFillingStream>(Path, 1)).Failure,
              TStartFailure::None);
    for (int Tick = 0; Tick < 3; ++Tick)
        Acquisition.Tick('.');
    ASSERT_TRUE(WaitFor([&] { return Acquisition.LogThread()->Failure().has_value(); }));
    for (int Tick = 0; Tick < 2; ++Tick)
        Acquisition.Tick('.');
    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));

    std::string All;
    for (uint32_t K = 1; K <= 15; ++K)
        AppendCsvRow(All, K, K * 0.001, -1.0 * K, '.');
    EXPECT_EQ(Told, All);
    EXPECT_EQ(Count, 15u);
    EXPECT_EQ(ReadFile(Path), Header);
    EXPECT_EQ(Acquisition.LogOutcome().RowsLost, 15u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderLeaves,
    ::testing::Values(TReaderLeavesCase{"MayLeave", true, {}, {"Logged to 2\u00B5s."}},
                      TReaderLeavesCase{"MustStay",
                                        false,
                                        {"Log write failed after 2\u00B5s: Broken pipe (pipe)."},
                                        {"Logged to 2\u00B5s; 4 rows were not saved."}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The real thing: a process whose files may not grow beyond a limit, as a quota or a full disk
// makes them. Run in a child, so the limit binds nothing else; the child reports its lines
// through a pipe and exits.
TEST_F(RunFault, AFileSizeLimitLeavesOnlyWholeRowsAndTheTruthAboutThem) {
    const std::string Path = (FDir / "limited.csv").string();
    constexpr rlim_t Limit = 4000;
    constexpr uint32_t Ticks = 10;
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit Limits{Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &Limits);
        std::string Report;
        {
            for (uint32_t T = 0; T < Ticks; ++T)
                FLibrary.Reads.push_back(Scans(1 + 42 * T, 42));
            TAcquisition Acquisition(FLibrary.Table());
            Acquisition.Start(LoggedTo(Path));
            for (uint32_t T = 0; T < Ticks; ++T) {
                for (const std::string& Line : Acquisition.Tick('.').Lines)
                    Report += Line + "\n";
                // Each tick's text reaches the writer before the next: the failure falls into
                // the run, not into the drain.
                WaitFor([&] {
                    return Acquisition.Backlog().Rows == 0 ||
                           Acquisition.LogThread()->Failure().has_value();
                });
            }
            Acquisition.Stop();
            Acquisition.WaitLogClosed(5s);
            for (const std::string& Line :
                 ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp))
                Report += Line + "\n";
        }
        [[maybe_unused]] const ssize_t Written = write(Pipe[1], Report.data(), Report.size());
        _exit(0);
    }
    close(Pipe[1]);
    std::string Report;
    char Buffer[4096];
    for (ssize_t Count; (Count = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Report.append(Buffer, Count);
    close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;

    // The file: the header, then rows 1, 2, 3... each whole, and nothing else.
    const std::string File = ReadFile(Path);
    ASSERT_LE(File.size(), Limit);
    ASSERT_EQ(File.compare(0, Header.size(), Header), 0);
    std::string Expected = Header;
    uint32_t Rows = 0;
    while (Expected.size() < File.size()) {
        ++Rows;
        AppendCsvRow(Expected, Rows, Rows * 0.001, -1.0 * Rows, '.');
    }
    ASSERT_EQ(File, Expected.substr(0, File.size()));
    ASSERT_EQ(Expected.size(), File.size()) << "the file ends inside a row";
    ASSERT_GT(Rows, 0u);
    ASSERT_LT(Rows, 42 * Ticks);

    const std::string Last = std::to_string(Rows) + "\u00B5s";
    EXPECT_EQ(Report, "Log write failed after " + Last + ": File too large (" + Path + ").\n" +
                          "Logged to " + Last + "; " + std::to_string(42 * Ticks - Rows) +
                          " rows were not saved.\n");
}

TEST_F(RunFault, AStalledFileKeepsStopFromWaitingAndCanBeAbandoned) {
    const std::string Path = (FDir / "stalled.fifo").string();
    ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
    TAcquisition Acquisition(FLibrary.Table());
    // Far more than a pipe holds, and nobody reads it.
    constexpr uint32_t Ticks = 200;
    for (uint32_t T = 0; T < Ticks; ++T)
        FLibrary.Reads.push_back(Scans(1 + 42 * T, 42));
    Acquisition.Start(LoggedTo(Path));
    for (uint32_t T = 0; T < Ticks; ++T)
        Acquisition.Tick('.');

    const auto Before = std::chrono::steady_clock::now();
    EXPECT_EQ(EndLines(Acquisition.Stop()), (std::vector<std::string>{"Stopped."}));
    EXPECT_FALSE(Acquisition.WaitLogClosed(100ms));
    EXPECT_TRUE(Acquisition.LogClosing());
    EXPECT_THROW(Acquisition.Start(LoggedTo(Path)), std::logic_error);
    const TLogBacklog Backlog = Acquisition.Backlog();
    EXPECT_GT(Backlog.Rows, 0u);
    EXPECT_GT(Backlog.Bytes, Backlog.Rows);
    EXPECT_EQ(BacklogText(Backlog, Path)
                  .rfind("Still writing " + std::to_string(Backlog.Rows) + " rows (", 0),
              0u);

    Acquisition.AbandonLog();
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 2s);
    EXPECT_FALSE(Acquisition.LogClosing());
    const TLogOutcome& Outcome = Acquisition.LogOutcome();
    EXPECT_TRUE(Outcome.Abandoned);
    EXPECT_EQ(Outcome.RowsDropped, Outcome.RowsLost);
    EXPECT_GE(Outcome.RowsDropped, Backlog.Rows);
    const std::string Lost = std::to_string(Outcome.RowsLost);
    ASSERT_TRUE(Outcome.LastTimestampInFile);
    EXPECT_EQ(ClosedLines(Outcome, Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{
                  "Gave up writing " + Path + ": " + Lost + " queued rows were dropped.",
                  "Logged to " + std::to_string(*Outcome.LastTimestampInFile) + "\u00B5s; " + Lost +
                      " rows were not saved."}));
    EXPECT_EQ(*Outcome.LastTimestampInFile + Outcome.RowsLost, 42 * Ticks);

    // Idle again: the next run starts.
    FLibrary.Reads = {Scans(1, 1)};
    const std::string Next = (FDir / "next.csv").string();
    EXPECT_EQ(Acquisition.Start(LoggedTo(Next)).Failure, TStartFailure::None);
    Acquisition.Tick('.');
    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(ReadFile(Next), Header + "1,0.001,-1\r\n");
}

TEST_F(RunFault, AnInvalidTimeStampCostsOneScanAndIsToldOnce) {
    TAcquisition Acquisition(FLibrary.Table());
    const std::string Path = (FDir / "stamps.csv").string();
    FLibrary.Reads = {{0, {Scan(64, 1, 2), Scan(NaN, 3, 4), Scan(128, 5, 6)}},
                      {0, {Scan(-Inf, 0, 0), Scan(1e300, 0, 0), Scan(160, 7, 8)}},
                      {0, {Scan(NaN, 9, 9)}},
                      {0, {Scan(192, 9, 10)}}};
    Acquisition.Start(LoggedTo(Path));

    const TTickResult First = Acquisition.Tick('.');
    EXPECT_TRUE(First.Read);
    EXPECT_EQ(First.Lines, (std::vector<std::string>{"A scan was left out: its time stamp NAN "
                                                     "cannot be converted (Invalid floating "
                                                     "point operation)."}));
    ASSERT_EQ(First.Scans.size(), 2u);
    EXPECT_EQ(First.Scans[1].Ticks, 128);
    EXPECT_EQ(Acquisition.LastReading().Timestamp, 4u);
    for (const size_t Good : {1u, 0u, 1u}) {
        const TTickResult Next = Acquisition.Tick('.');
        EXPECT_TRUE(Next.Read);
        EXPECT_TRUE(Next.Lines.empty());
        EXPECT_EQ(Next.Scans.size(), Good);
    }
    const TStopResult Stopped = Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(5s));
    EXPECT_EQ(Stopped.SkippedScans, 4u);
    EXPECT_EQ(
        EndLines(Stopped),
        (std::vector<std::string>{"Stopped.", "4 scans with an invalid time stamp were skipped."}));
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n4,5,6\r\n5,7,8\r\n6,9,10\r\n");
    EXPECT_EQ(ClosedLines(Acquisition.LogOutcome(), Acquisition.LastReading().Timestamp),
              (std::vector<std::string>{"Logged to 6\u00B5s."}));
}

// One read of a silent-device case: its status, its scans, when it happens and what it reports.
struct TSilenceStep {
    uint32_t Status;
    std::vector<TScanRecord> Scans;
    uint64_t AtMs;
    std::vector<std::string> Lines;
};

struct TSilenceCase {
    const char* Name;
    std::vector<TSilenceStep> Steps;
};

class SilentDevice : public RunFault, public ::testing::WithParamInterface<TSilenceCase> {};

TEST_P(SilentDevice, IsToldAfterASecondAndWhenDataComesBack) {
    uint64_t Now = 0;
    TAcquisition Acquisition(FLibrary.Table(), {}, [&] { return Now; });
    for (const TSilenceStep& Step : GetParam().Steps)
        FLibrary.Reads.push_back({Step.Status, Step.Scans});
    Acquisition.Start(TStartOptions{});
    for (const TSilenceStep& Step : GetParam().Steps) {
        Now = Step.AtMs * 1000000;
        EXPECT_EQ(Acquisition.Tick('.').Lines, Step.Lines) << "at " << Step.AtMs << " ms";
    }
    // The count at Stop stays as it always was.
    const TStopResult Stopped = Acquisition.Stop();
    uint64_t Failed = 0;
    for (const TSilenceStep& Step : GetParam().Steps)
        Failed += Step.Status != 0;
    EXPECT_EQ(Stopped.FailedReads, Failed);
}

const std::string Since2 = "No data from the device since 2\u00B5s (error 5).";

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentDevice,
    ::testing::Values(
        TSilenceCase{"SilentForASecondThenBack",
                     {{0, {Scan(64, 1, 1)}, 0, {}},
                      {5, {}, 15, {}},
                      {5, {}, 500, {}},
                      {5, {}, 1014, {}},
                      {5, {}, 1015, {Since2}},
                      {5, {}, 3000, {}},
                      {0, {Scan(64000, 1, 1)}, 3015, {"Data again from 2000\u00B5s."}},
                      {0, {}, 3030, {}}}},
        TSilenceCase{"SilentFromTheStart",
                     {{7, {}, 0, {}},
                      {7, {}, 1000, {"No data from the device since the start (error 7)."}}}},
        TSilenceCase{"ShortGapsAreNotSilence",
                     {{0, {Scan(64, 1, 1)}, 0, {}},
                      {5, {}, 15, {}},
                      {0, {}, 900, {}},
                      {5, {}, 915, {}},
                      {5, {}, 1800, {}},
                      {0, {Scan(96, 1, 1)}, 1815, {}}}},
        TSilenceCase{"BackWithoutScansTellsTheLatestReading",
                     {{0, {Scan(64, 1, 1)}, 0, {}},
                      {9, {}, 15, {}},
                      {9, {}, 2000, {"No data from the device since 2\u00B5s (error 9)."}},
                      {0, {}, 2015, {"Data again from 2\u00B5s."}}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
