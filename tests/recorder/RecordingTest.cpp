// Recordings in the test's own process on a scripted device library: what reaches the file and
// the device, the lines printed and the exit status, for the ways a recording ends and fails.

#include "recorder/ProgressText.h"
#include "recorder/RecorderFixture.h"

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Returns the braced list as a vector so it can be compared with MessageLines() inside EXPECT_EQ,
// where bare braces and their commas would not pass as one macro argument.
std::vector<std::string> Lines(std::initializer_list<std::string> Texts) {
    return Texts;
}

// Good reads hold scans 1–42, 43–84 and 85–126, so the limit of 100 is reached inside the third
// good read and only scans 85–100 of it are written; the fifth scripted read is never asked for.
TEST_F(RecorderTest, ExactlyTheScansAskedForReachTheFileAndEverythingIsSaid) {
    // 42 scans a read: the limit of 100 falls inside the third. A failed read makes it a
    // recording that may lack scans: status 5.
    Library.Reads = {Scans(1, 42), {5, {}}, Scans(43, 42), Scans(85, 42), Scans(127, 42)};
    // Status 5 even though all 100 scans arrived: the one failed read alone marks the recording as
    // possibly incomplete.
    EXPECT_EQ(Run({"-n", "100", "-o", "run.csv", "--range1", "0-5V"}), 5);
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, 100));
    EXPECT_EQ(MessageLines(), Lines({"Starting\u2026", "Started.", "Stopping\u2026", "Stopped.",
                                     "1 read failed, with error 5.", "Logged to 100\u00B5s.",
                                     "100 rows written to run.csv."}));
    // The window's calls: discovery, then the run on the first device with the given ranges.
    std::vector<std::string> Expected(32, "VORDAX_CloseDevice");
    // Four ADC_ReadData calls: the failed one and the three good reads that reach scan 100.
    for (const char* Call :
         {"GetDevices", "QueryDeviceInfo", "QueryDeviceInfo", "VORDAX_ClearFIFO", "ADC_SetConfig",
          "ADC_BulkContinuousRingStart", "ADC_ReadData", "ADC_ReadData", "ADC_ReadData",
          "ADC_ReadData", "ADC_BulkContinuousEnd"})
        Expected.push_back(Call);
    EXPECT_EQ(Library.CallNames(), Expected);
    EXPECT_EQ(Library.CallsTo("ADC_SetConfig")[0].Config, (std::vector<uint8_t>{1, 2}));
    for (const TScriptedCall& Read : Library.CallsTo("ADC_ReadData")) {
        // Every read, the failed one included, asks with the same arguments and a 0.1 timeout.
        EXPECT_EQ(Read.Args, (std::vector<uint64_t>{0, 42}));
        EXPECT_EQ(Read.Timeout, 0.1);
    }
}

// The time-stamped name is already taken, so the recorder adds "_2" instead of overwriting, and
// "earlier" survives.
TEST_F(RecorderTest, WithoutANameTheLogIsTimeStampedAndNeverReplacesOne) {
    std::ofstream("Log 20240501_090503.csv") << "earlier";
    Library.Reads = {Scans(1, 3)};
    EXPECT_EQ(Run({"-n", "3"}), 0);
    EXPECT_EQ(ReadFile("Log 20240501_090503.csv"), "earlier");
    EXPECT_EQ(ReadFile("Log 20240501_090503_2.csv"), Header + RowsOf(1, 3));
    EXPECT_EQ(MessageLines().back(), "3 rows written to Log 20240501_090503_2.csv.");
}

// One row of the file table; every case starts from a run.csv holding "earlier" and an empty
// folder "sub".
struct TFileCase {
    const char* Name;
    std::vector<std::string> Arguments;
    int Status;
    std::string Contents; // of run.csv afterwards
    std::string LastLine; // of standard error
    bool DeviceCalled;    // beyond discovery
};

class RecorderFile : public RecorderTest, public ::testing::WithParamInterface<TFileCase> {};

// DeviceCalled is judged by VORDAX_ClearFIFO, so a refused case must fail before the device is
// cleared, not only before it records.
TEST_P(RecorderFile, ReplacesAnExistingFileOnlyWithForce) {
    std::ofstream("run.csv") << "earlier";
    fs::create_directory("sub");
    Library.Reads = {Scans(1, 2)};
    EXPECT_EQ(Run(GetParam().Arguments), GetParam().Status);
    EXPECT_EQ(ReadFile("run.csv"), GetParam().Contents);
    EXPECT_EQ(MessageLines().back(), GetParam().LastLine);
    EXPECT_EQ(!Library.CallsTo("VORDAX_ClearFIFO").empty(), GetParam().DeviceCalled);
}

// Each refusal exits with 3, leaves run.csv untouched and never reaches the device; the "Folder"
// case shows that --force does not let a directory be replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderFile,
    ::testing::Values(
        TFileCase{"Exists",
                  {"-n", "2", "-o", "run.csv"},
                  3,
                  "earlier",
                  "questrovia-record: Cannot create file run.csv: File exists; --force replaces it",
                  false},
        TFileCase{"Forced",
                  {"-n", "2", "-o", "run.csv", "--force"},
                  0,
                  Header + RowsOf(1, 2),
                  "2 rows written to run.csv.",
                  true},
        TFileCase{"MissingFolder",
                  {"-n", "2", "-o", "missing/run.csv"},
                  3,
                  "earlier",
                  "questrovia-record: Cannot create file missing/run.csv: No such file or "
                  "directory",
                  false},
        TFileCase{"FolderNotForced",
                  {"-n", "2", "-o", "sub"},
                  3,
                  "earlier",
                  "questrovia-record: Cannot create file sub: Is a directory",
                  false},
        TFileCase{"Folder",
                  {"-n", "2", "-o", "sub", "--force"},
                  3,
                  "earlier",
                  "questrovia-record: Cannot create file sub: Is a directory",
                  false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Statuses the scripted library returns from configuring, starting and ending the run; EndIOStatus
// is left empty where no I/O status is scripted.
struct TDeviceCase {
    const char* Name;
    uint32_t SetConfigStatus, RingStartStatus, EndStatus;
    std::optional<uint32_t> EndIOStatus;
    int Status;
    std::vector<std::string> Lines; // after "Starting…"
};

class RecorderDevice : public RecorderTest, public ::testing::WithParamInterface<TDeviceCase> {};

// Every case exits with 1; the lines show how far the run got before the refusal.
TEST_P(RecorderDevice, ARefusalIsTheWindowsLineAndStatusOne) {
    const TDeviceCase& Case = GetParam();
    Library.SetConfigStatus = Case.SetConfigStatus;
    Library.RingStartStatus = Case.RingStartStatus;
    Library.EndStatus = Case.EndStatus;
    Library.EndIOStatus = Case.EndIOStatus;
    Library.Reads = {Scans(1, 2)};
    EXPECT_EQ(Run({"-n", "2", "-o", "run.csv"}), Case.Status);
    std::vector<std::string> Expected = {"Starting\u2026"};
    Expected.insert(Expected.end(), Case.Lines.begin(), Case.Lines.end());
    EXPECT_EQ(MessageLines(), Expected);
}

// 4294967295 is the largest uint32_t, so the message must print the status unsigned and in full;
// an error at the end still reports the rows already written.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderDevice,
    ::testing::Values(
        TDeviceCase{"SetConfig", 7, 0, 0, {}, 1, {"Error 7 from ADC_SetConfig."}},
        TDeviceCase{
            "RingStart", 0, 4294967295u, 0, {}, 1, {"Error 4294967295 from ADC_FullStartRing."}},
        TDeviceCase{"End",
                    0,
                    0,
                    3,
                    8,
                    1,
                    {"Started.", "Stopping\u2026", "Error 3 from ADC_BulkContinuousEnd.",
                     "Logged to 2\u00B5s.", "2 rows written to run.csv."}},
        TDeviceCase{"IOStatus",
                    0,
                    0,
                    0,
                    6,
                    1,
                    {"Started.", "Stopping\u2026", "I/O error 6 occurred.", "Logged to 2\u00B5s.",
                     "2 rows written to run.csv."}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One hundred failed reads, more than a 0.2 s run can use up, so only the duration can end it.
TEST_F(RecorderTest, ADurationEndsARunWhoseDeviceSendsNothing) {
    for (int I = 0; I < 100; ++I)
        Library.Reads.push_back({5, {}});
    const auto Began = std::chrono::steady_clock::now();
    // Not one scan: a recording that lacks them, not a good one.
    EXPECT_EQ(Run({"-t", "0.2", "--no-log"}), 5);
    const auto Took = std::chrono::steady_clock::now() - Began;
    // The run may not end before its 0.2 s, nor hang far past it.
    EXPECT_GE(Took, 200ms);
    EXPECT_LT(Took, 2s);
    const std::vector<std::string> Printed = MessageLines();
    ASSERT_EQ(Printed.size(), 6u);
    EXPECT_EQ(Printed[3], "Stopped.");
    EXPECT_TRUE(Printed[4].ends_with(" reads failed, the last with error 5.")) << Printed[4];
    // Not "Logged to 0µs.", which would name a row that never came.
    EXPECT_EQ(Printed[5], "Logged no rows.");
    // About one read every 15 ms, never a burst.
    const size_t ReadsMade = Library.CallsTo("ADC_ReadData").size();
    // 200 ms at about 15 ms a read gives about 13 reads; the bounds leave room for scheduling
    // slack.
    EXPECT_GE(ReadsMade, 8u);
    EXPECT_LE(ReadsMade, 14u);
}

// With --progress, a line is redrawn in place while the run goes on and wiped before every message,
// so the messages read as if it had never been there.
TEST_F(RecorderTest, TheProgressLineNeverTearsAMessage) {
    // Forty reads of one scan each, so the progress line has time to be drawn between scans 1 and
    // 40.
    for (uint32_t I = 0; I < 40; ++I)
        Library.Reads.push_back(Scans(1 + I, 1));
    EXPECT_EQ(Run({"-n", "40", "--no-log", "--progress"}), 0);
    const std::string Text = Messages();
    // A carriage return before the elapsed time shows the line is redrawn in place; the bar
    // appears because -n gives a limit.
    EXPECT_NE(Text.find("\r0:00:00 ["), std::string::npos) << Text;
    EXPECT_NE(Text.find(" scans  "), std::string::npos) << Text;
    EXPECT_EQ(MessageLines(), Lines({"Starting\u2026", "Started.", "Stopping\u2026", "Stopped.",
                                     "Logged to 40\u00B5s."}));
}

TEST(ProgressText, ShowsTheNearerLimitAndTheLatestReading) {
    TProgressState State;
    // 3725 s prints as 1:02:05, and 999.6 scans/s rounds to 1000/s.
    State.Elapsed = 3725s;
    State.Scans = 3725000;
    State.ScansPerSecond = 999.6;
    // 3.5 MiB exactly, shown with one decimal.
    State.BytesWritten = 3 * 1024 * 1024 + 512 * 1024;
    State.FailedReads = 2;
    EXPECT_EQ(ProgressText(State), "1:02:05  3725000 scans  1000/s  3.5 MiB  2 failed reads");

    // The duration is the nearer limit: 3725 of 7200 s is 51.7%, shown truncated as 51% with 5 of
    // 10 marks, against 37% of the scan limit.
    State.Duration = 2h;
    State.ScanLimit = 10'000'000;
    State.Latest = TReading{3724999000u, 0.4971, -5};
    // The comma applies to the MiB figure and to the voltages alike; -5 is printed with three
    // decimals as -5,000V.
    State.DecimalSeparator = ',';
    EXPECT_EQ(ProgressText(State),
              "1:02:05 [#####.....]  51%  3725000 scans  1000/s  3,5 MiB  2 failed "
              "reads  Timestamp: 3724999000\u00B5s  ADC 0: 0,497V  ADC 1: -5,000V");
    // Without a byte count the MiB field disappears; at 3 h the 2 h duration is passed, and the
    // bar and percentage stop at full and 100%.
    State.BytesWritten.reset();
    State.Elapsed = 3h;
    EXPECT_TRUE(ProgressText(State).starts_with("3:00:00 [##########] 100%  "));
}

// On a terminal the line fits its width whole, leaving out what matters least first; the latest
// reading and a count of failed reads stay to the last.
TEST(ProgressText, FitsTheTerminalByLeavingOutWhatMattersLeast) {
    TProgressState State;
    State.Elapsed = 65s;
    // 65 of 200 s is 32.5%, shown as 32% with 3 marks.
    State.Duration = 200s;
    State.Scans = 65000;
    State.ScansPerSecond = 1000;
    State.BytesWritten = 2300000;
    State.Part = 3;
    State.PartName = "Log 20261215_110000.csv";
    State.Latest = TReading{64999000u, 0.4971, 4.916};
    struct TCase {
        size_t Columns;
        uint64_t FailedReads;
        std::string Text;
    };
    // Columns 0 means no width limit, so every field is shown; at 134 only the timestamp goes; at
    // 79 the rate, MiB, file name and a zero failure count go, keeping "part 3"; with 7 failures
    // the bar and part go instead so the count can stay.
    for (const TCase& Case : std::vector<TCase>{
             {0, 0,
              "0:01:05 [###.......]  32%  65000 scans  1000/s  2.2 MiB  part 3: Log "
              "20261215_110000.csv  0 failed reads  Timestamp: 64999000\u00B5s  ADC 0: 0.497V  "
              "ADC 1: 4.916V"},
             {134, 0,
              "0:01:05 [###.......]  32%  65000 scans  1000/s  2.2 MiB  part 3: Log "
              "20261215_110000.csv  0 failed reads  ADC 0: 0.497V  ADC 1: 4.916V"},
             {79, 0,
              "0:01:05 [###.......]  32%  65000 scans  part 3  ADC 0: 0.497V  ADC 1: 4.916V"},
             {79, 7, "0:01:05  65000 scans  7 failed reads  ADC 0: 0.497V  ADC 1: 4.916V"},
         }) {
        // State is shared across the cases, so the failure count is set anew for each one.
        State.FailedReads = Case.FailedReads;
        const std::string Text = ProgressText(State, Case.Columns);
        EXPECT_EQ(Text, Case.Text) << Case.Columns;
    }
}

} // namespace
