// A log in parts, in the test's own process on a scripted device library: what the parts hold
// joined together, their names on a clock the test sets (across midnight, stepped back and
// forward), what --keep removes, what --on-close is given, and the stop for free space.

#include "recorder/LogParts.h"
#include "recorder/RecorderFixture.h"
#include "recorder/SplitSchedule.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using TTimePoint = std::chrono::system_clock::time_point;

// A moment given as a UTC calendar reading; the test's "local" clock is UTC.
TTimePoint At(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    std::tm Local{};
    Local.tm_year = Year - 1900;
    Local.tm_mon = Month - 1;
    Local.tm_mday = Day;
    Local.tm_hour = Hour;
    Local.tm_min = Minute;
    Local.tm_sec = Second;
    return TTimePoint(std::chrono::seconds(LocalCalendarSeconds(Local)));
}

std::tm Utc(TTimePoint Moment) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Moment);
    // gmtime's result is the C library's own (per thread on Windows); copied at once.
    return *std::gmtime(&Seconds);
}

// The rows of a log: everything after its header, which must be there.
std::string RowsAfterHeader(const std::string& Log) {
    EXPECT_TRUE(Log.starts_with(Header)) << "a part without its header";
    return Log.substr(std::min(Log.size(), Header.size()));
}

// The highest number of the parts of -o Given in Dir; 0 when there is none.
uint32_t LastPart(const fs::path& Dir, const std::string& Given) {
    uint32_t Last = 0;
    for (const auto& Entry : fs::directory_iterator(Dir))
        Last = std::max(Last, PartNumberOf(Given, Entry.path().filename().string()).value_or(0));
    return Last;
}

std::vector<std::string> FilesIn(const fs::path& Dir) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Dir))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class PartsTest : public RecorderTest {
  protected:
    // The wall clock moves with the reads: Times[k] is the time once k reads have been made.
    void ClockByReads(std::vector<TTimePoint> Times) {
        Context.IO.WallClock = [this, Times] {
            const size_t Reads = Library.CallsTo("ADC_ReadData").size();
            return Times[std::min(Reads, Times.size() - 1)];
        };
        Context.IO.ToLocalTime = Utc;
    }
};

struct TSizeCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string (*PartName)(uint32_t Number); // the name of part 1, 2, ...
};

class SplitBySize : public PartsTest, public ::testing::WithParamInterface<TSizeCase> {};

// Scans in reads of every size up to 42: joined, the parts' rows are exactly the rows of the
// unsplit log, each part is a whole log no bigger than the limit.
TEST_P(SplitBySize, PartsJoinedAreTheUnsplitLogByteForByte) {
    std::ofstream("Log 20241231_235930.csv") << "earlier";
    ClockByReads({At(2024, 12, 31, 23, 59, 30)});
    uint32_t Next = 1;
    for (uint32_t Count = 1; Next + Count <= 1200; Count = Count % 42 + 1) {
        Library.Reads.push_back(Scans(Next, Count));
        Next += Count;
    }
    const uint32_t Total = Next - 1;
    std::vector<std::string> Arguments = GetParam().Arguments;
    Arguments.insert(Arguments.end(), {"-n", std::to_string(Total), "--split", "4K"});
    ASSERT_EQ(Run(Arguments), 0) << Messages();

    std::vector<std::string> Expected = {"Log 20241231_235930.csv"};
    std::string Joined;
    uint32_t Parts = 0;
    for (uint32_t Number = 1; fs::exists(GetParam().PartName(Number)); ++Number) {
        const std::string Log = ReadFile(GetParam().PartName(Number));
        EXPECT_LE(Log.size(), 4096u) << GetParam().PartName(Number);
        // Full, short of the next row at most.
        if (fs::exists(GetParam().PartName(Number + 1))) {
            EXPECT_GT(Log.size(), 4096u - 40) << GetParam().PartName(Number);
        }
        Joined += RowsAfterHeader(Log);
        Expected.push_back(GetParam().PartName(Number));
        Parts = Number;
    }
    EXPECT_GE(Parts, 5u);
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(FilesIn(FDir), Expected);
    EXPECT_TRUE(Joined == RowsOf(1, Total)) << "rows lost, doubled or out of order across parts";
    EXPECT_EQ(ReadFile("Log 20241231_235930.csv"), "earlier");
    EXPECT_EQ(MessageLines().back(), std::to_string(Total) + " rows written to " +
                                         std::to_string(Parts) + " parts, the last " +
                                         GetParam().PartName(Parts) + ".");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitBySize,
    ::testing::Values(TSizeCase{"Numbered",
                                {"-o", "run.csv"},
                                [](uint32_t Number) {
                                    return NumberedPartName("run.csv", Number);
                                }},
                      // The clock stands still: every part has the same time stamp, and the
                      // naming's rule gives each a free name, past the file that was there before.
                      TSizeCase{"TimeStamped",
                                {},
                                [](uint32_t Number) {
                                    return "Log 20241231_235930_" + std::to_string(Number + 1) +
                                           ".csv";
                                }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(NumberedPartName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(NumberedPartName("run.csv", 1), "run_0001.csv");
    EXPECT_EQ(NumberedPartName("logs/rig 1.v2/run", 12), "logs/rig 1.v2/run_0012");
    EXPECT_EQ(NumberedPartName("logs/.csv", 3), "logs/.csv_0003");
    EXPECT_EQ(NumberedPartName("a.b.csv", 10000), "a.b_10000.csv");
}

// Read back from a name without its folder: only what NumberedPartName writes.
TEST(PartNumberOf, ReadsBackOnlyWhatNumberedPartNameWrites) {
    for (const auto& [Given, Number] : std::vector<std::pair<std::string, uint32_t>>{
             {"run.csv", 1}, {"logs/rig 1.v2/run", 12}, {"logs/.csv", 3}, {"a.b.csv", 10000}}) {
        const std::string Name = NumberedPartName(Given, Number);
        EXPECT_EQ(PartNumberOf(Given, Name.substr(Name.find_last_of('/') + 1)), Number) << Name;
    }
    for (const char* Other :
         {"run.csv", "run_001.csv", "run_00001.csv", "run_0001.csv.gz", "run_+001.csv",
          "run_0x01.csv", "xrun_0001.csv", "run_99999999999.csv"})
        EXPECT_EQ(PartNumberOf("run.csv", Other), std::nullopt) << Other;
}

struct TClockCase {
    const char* Name;
    const char* Split;
    std::vector<TTimePoint> Times; // of the reads, one scan each
    // Each part's name and its first scan.
    std::vector<std::pair<std::string, uint32_t>> Parts;
};

class SplitByTime : public PartsTest, public ::testing::WithParamInterface<TClockCase> {};

TEST_P(SplitByTime, PartsStartOnTheLocalClocksBoundariesNamedForTheirFirstScan) {
    const TClockCase& Case = GetParam();
    ClockByReads(Case.Times);
    const uint32_t Count = static_cast<uint32_t>(Case.Times.size());
    for (uint32_t K = 1; K <= Count; ++K)
        Library.Reads.push_back(Scans(K, 1));
    ASSERT_EQ(Run({"-n", std::to_string(Count), "--split", Case.Split}), 0) << Messages();
    std::vector<std::string> Names;
    for (const auto& [Name, First] : Case.Parts)
        Names.push_back(Name);
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(FilesIn(FDir), Names);
    for (size_t I = 0; I < Case.Parts.size(); ++I) {
        const uint32_t First = Case.Parts[I].second;
        const uint32_t Last = I + 1 < Case.Parts.size() ? Case.Parts[I + 1].second - 1 : Count;
        EXPECT_EQ(ReadFile(Case.Parts[I].first), Header + RowsOf(First, Last))
            << Case.Parts[I].first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitByTime,
    ::testing::Values(TClockCase{"AcrossMidnight",
                                 "1m",
                                 {At(2024, 12, 31, 23, 59, 30), At(2024, 12, 31, 23, 59, 40),
                                  At(2024, 12, 31, 23, 59, 50), At(2025, 1, 1, 0, 0, 0),
                                  At(2025, 1, 1, 0, 0, 30), At(2025, 1, 1, 0, 1, 5)},
                                 {{"Log 20241231_235930.csv", 1},
                                  {"Log 20250101_000000.csv", 4},
                                  {"Log 20250101_000105.csv", 6}}},
                      // An hour's parts start on the hour, at the first read after it, however the
                      // reads fall: the boundaries do not drift with the start.
                      TClockCase{"OnTheHour",
                                 "1h",
                                 {At(2025, 3, 1, 10, 47, 13), At(2025, 3, 1, 11, 7, 13),
                                  At(2025, 3, 1, 11, 27, 13), At(2025, 3, 1, 11, 59, 59),
                                  At(2025, 3, 1, 12, 0, 1)},
                                 {{"Log 20250301_104713.csv", 1},
                                  {"Log 20250301_110713.csv", 2},
                                  {"Log 20250301_120001.csv", 5}}},
                      // Set back an hour mid-part: no part for the step itself, and the next one on
                      // the next hour of the clock as it now reads.
                      TClockCase{"ClockSetBack",
                                 "1h",
                                 {At(2025, 3, 1, 10, 50, 0), At(2025, 3, 1, 10, 55, 0),
                                  At(2025, 3, 1, 9, 56, 0), At(2025, 3, 1, 9, 59, 0),
                                  At(2025, 3, 1, 10, 0, 0), At(2025, 3, 1, 10, 30, 0)},
                                 {{"Log 20250301_105000.csv", 1}, {"Log 20250301_100000.csv", 5}}},
                      // Set forward past several boundaries: one new part, not one for each.
                      TClockCase{"ClockSetForward",
                                 "1h",
                                 {At(2025, 3, 1, 10, 50, 0), At(2025, 3, 1, 13, 20, 0),
                                  At(2025, 3, 1, 13, 40, 0), At(2025, 3, 1, 14, 0, 0)},
                                 {{"Log 20250301_105000.csv", 1},
                                  {"Log 20250301_132000.csv", 2},
                                  {"Log 20250301_140000.csv", 4}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --keep removes the oldest parts of this recording only: a file of the same naming that was
// there before stays.
TEST_F(PartsTest, KeepRemovesOnlyThisRecordingsOldestParts) {
    std::ofstream("Log 20241231_235930.csv") << "earlier";
    ClockByReads({At(2024, 12, 31, 23, 59, 30)});
    for (uint32_t K = 0; K < 20; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    ASSERT_EQ(Run({"-n", "840", "--split", "4K", "--keep", "2"}), 0) << Messages();
    const std::vector<std::string> Files = FilesIn(FDir);
    ASSERT_EQ(Files.size(), 3u) << ::testing::PrintToString(Files);
    EXPECT_EQ(Files[0], "Log 20241231_235930.csv");
    EXPECT_EQ(ReadFile(Files[0]), "earlier");
    // The last two parts hold the last rows, whole.
    const std::string Last = MessageLines().back();
    const size_t At = Last.find("the last ");
    ASSERT_NE(At, std::string::npos) << Last;
    const std::string LastPart = Last.substr(At + 9, Last.size() - At - 10);
    const std::string Other = Files[1] == LastPart ? Files[2] : Files[1];
    const std::string Tail = RowsAfterHeader(ReadFile(Other)) + RowsAfterHeader(ReadFile(LastPart));
    EXPECT_TRUE(RowsOf(1, 840).ends_with(Tail)) << Messages();
    const std::string Text = Messages();
    EXPECT_NE(Text.find("Removed Log 20241231_235930_2.csv (--keep 2).\n"), std::string::npos)
        << Text;
}

// A program run with each finished part's path as its one argument, whatever the path holds: no
// shell sees it. A command that fails is reported and the recording goes on.
TEST_F(PartsTest, OnCloseGetsEachFinishedPartsPathAsItsOneArgument) {
    for (uint32_t K = 0; K < 20; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    const std::string Given = "a b;c $(x).csv";
    ASSERT_EQ(Run({"-n", "840", "-o", Given, "--split", "4K", "--on-close", RECORD_PART_PATH}), 0)
        << Messages();
    std::vector<std::string> Closed = VisibleLines(ReadFile("closed.txt"));
    std::sort(Closed.begin(), Closed.end());
    // Every part, the last one too.
    std::vector<std::string> Expected;
    for (uint32_t Number = 1; fs::exists(NumberedPartName(Given, Number)); ++Number)
        Expected.push_back("1|" + NumberedPartName(Given, Number));
    EXPECT_GE(Expected.size(), 3u);
    EXPECT_EQ(Closed, Expected);
    EXPECT_FALSE(fs::exists("x")) << "a shell ran the name";
    const std::string Text = Messages();
    EXPECT_NE(Text.find(std::string("--on-close: ") + RECORD_PART_PATH +
                        " a b;c $(x)_0002.csv failed: exit status 3\n"),
              std::string::npos)
        << Text;
}

TEST_F(PartsTest, AnOnCloseProgramThatCannotRunIsReported) {
    Library.Reads = {Scans(1, 3)};
    EXPECT_EQ(Run({"-n", "3", "-o", "run.csv", "--on-close", "./no-such-program"}), 0);
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, 3));
    EXPECT_NE(Messages().find("--on-close: cannot run ./no-such-program for run.csv: No such file "
                              "or directory\n"),
              std::string::npos)
        << Messages();
}

// The file system's free space follows the log's size: a warning at twice the limit, then the
// part ends on a whole row and the recording stops with status 5.
TEST_F(PartsTest, StopsCleanlyBeforeTheDiskFallsBelowMinFree) {
    for (uint32_t K = 0; K < 400; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    Context.IO.DiskSpace = [this](const std::string&, TDiskSpace& Space) {
        const uint64_t Used = fs::exists(FDir / "run.csv") ? fs::file_size(FDir / "run.csv") : 0;
        Space.Total = 1 << 20;
        Space.Available = Used < 40000 ? 40000 - Used : 0;
        return 0;
    };
    EXPECT_EQ(Run({"-o", "run.csv", "--min-free", "10K", "-t", "20"}), 5) << Messages();
    const std::string Log = ReadFile("run.csv");
    const uint64_t Rows = std::count(Log.begin(), Log.end(), '\n') - 1;
    EXPECT_EQ(Log, Header + RowsOf(1, uint32_t(Rows)));
    // Over the limit by no more than the last read brought.
    EXPECT_GE(40000 - Log.size(), 10240u - 42 * 30) << "well below the limit";
    const std::string Text = Messages();
    EXPECT_NE(Text.find("Warning: "), std::string::npos) << Text;
    EXPECT_NE(Text.find(" free on the file system of run.csv, less than twice --min-free 10.0 "
                        "KiB.\n"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("Stopping for free space: "), std::string::npos) << Text;
    EXPECT_NE(Text.find(", below --min-free 10.0 KiB.\n"), std::string::npos) << Text;
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
}

TEST_F(PartsTest, ADiskAlreadyBelowMinFreeIsNotWrittenTo) {
    Library.Reads = {Scans(1, 3)};
    Context.IO.DiskSpace = [](const std::string&, TDiskSpace& Space) {
        Space.Total = uint64_t(50) << 30;
        Space.Available = uint64_t(300) << 20; // below 1% of the file system
        return 0;
    };
    EXPECT_EQ(Run({"-n", "3", "-o", "run.csv"}), 5);
    EXPECT_FALSE(fs::exists("run.csv"));
    EXPECT_TRUE(Library.CallsTo("VORDAX_ClearFIFO").empty());
    EXPECT_EQ(MessageLines(),
              (std::vector<std::string>{"Not starting for free space: 300.0 MiB free on the file "
                                        "system of run.csv, below --min-free 512.0 MiB."}));
}

struct TEarlierPartsCase {
    const char* Name;
    std::vector<std::string> Arguments; // besides -n, -o and --split
    uint32_t Kept;                      // this recording's parts left at the end; 0 all
};

class EarlierParts : public PartsTest, public ::testing::WithParamInterface<TEarlierPartsCase> {};

// A recording started again under the same -o (a restart after a crash, a reboot) carries on after
// the highest part there, --force or not, and never touches a file of another recording: not a
// part, not a gap between parts, not a file of the same name but another pattern.
TEST_P(EarlierParts, AreLeftAloneAndTheNumberingCarriesOn) {
    const std::map<std::string, std::string> Earlier = {{"run_0001.csv", "old 1"},
                                                        {"run_0003.csv", "old 3"},
                                                        {"run_003.csv", "not a part"},
                                                        {"run_x0009.csv", "not a part"}};
    for (const auto& [Name, Text] : Earlier)
        std::ofstream(Name) << Text;
    for (uint32_t K = 0; K < 20; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    std::vector<std::string> Arguments = {"-n", "840", "-o", "run.csv", "--split", "4K"};
    Arguments.insert(Arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    ASSERT_EQ(Run(Arguments), 0) << Messages();

    for (const auto& [Name, Text] : Earlier)
        EXPECT_EQ(ReadFile(Name), Text) << Name;
    EXPECT_FALSE(fs::exists("run_0002.csv")) << "a gap before the last part was filled";
    const uint32_t Last = LastPart(FDir, "run.csv");
    EXPECT_GE(Last, 7u);
    const uint32_t First = GetParam().Kept ? Last - GetParam().Kept + 1 : 4;
    std::string Joined;
    for (uint32_t Number = 4; Number <= Last; ++Number) {
        EXPECT_EQ(fs::exists(NumberedPartName("run.csv", Number)), Number >= First) << Number;
        if (Number >= First)
            Joined += RowsAfterHeader(ReadFile(NumberedPartName("run.csv", Number)));
    }
    EXPECT_TRUE(RowsOf(1, 840).ends_with(Joined)) << "rows lost, doubled or out of order";
    EXPECT_EQ(Joined.empty(), false);
    const std::vector<std::string> Lines = MessageLines();
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(Lines[1], "run_0003.csv is there already: this recording's parts start at "
                        "run_0004.csv.");
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierParts,
                         ::testing::Values(TEarlierPartsCase{"Plain", {}, 0},
                                           TEarlierPartsCase{"Forced", {"--force"}, 0},
                                           TEarlierPartsCase{"Kept", {"--keep", "2"}, 2}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The same command twice, as a service restarted after a failure runs it: the second recording's
// parts follow the first's, which keeps every row.
TEST_F(PartsTest, TheSameCommandTwiceGivesTwoRecordingsOneAfterTheOther) {
    const std::vector<std::string> Arguments = {"-n", "420", "-o", "run.csv", "--split", "4K"};
    for (int Round = 0; Round < 2; ++Round) {
        for (uint32_t K = 0; K < 10; ++K)
            Library.Reads.push_back(Scans(1 + 42 * K, 42));
        ASSERT_EQ(Run(Arguments), 0) << Messages();
    }
    std::string Joined;
    uint32_t Parts = 0;
    for (uint32_t Number = 1; fs::exists(NumberedPartName("run.csv", Number)); ++Number) {
        Joined += RowsAfterHeader(ReadFile(NumberedPartName("run.csv", Number)));
        Parts = Number;
    }
    EXPECT_TRUE(Joined == RowsOf(1, 420) + RowsOf(1, 420)) << Messages();
    EXPECT_EQ(MessageLines().back(), "420 rows written to " + std::to_string(Parts / 2) +
                                         " parts, the last " + NumberedPartName("run.csv", Parts) +
                                         ".");
}

// A file that appears at the name of a part still to come is passed over, said once, and the
// parts keep their size.
TEST_F(PartsTest, AFileAtAPartsNameIsPassedOver) {
    for (uint32_t K = 0; K < 30; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    // Looked at every read: once the first part is there, another program takes two names.
    bool Placed = false;
    Context.IO.DiskSpace = [&](const std::string&, TDiskSpace& Space) {
        if (!Placed && fs::exists("run_0001.csv")) {
            WriteFile("run_0003.csv", "x\n");
            WriteFile("run_0004.csv", "y\n");
            Placed = true;
        }
        Space.Total = Space.Available = uint64_t(1) << 40;
        return 0;
    };
    ASSERT_EQ(Run({"-n", "1260", "-o", "run.csv", "--split", "4K", "--keep", "3"}), 0)
        << Messages();
    EXPECT_EQ(ReadFile("run_0003.csv"), "x\n");
    EXPECT_EQ(ReadFile("run_0004.csv"), "y\n");
    std::string Joined;
    const uint32_t Last = LastPart(FDir, "run.csv");
    EXPECT_GE(Last, 7u);
    for (uint32_t Number = Last - 2; Number <= Last; ++Number) {
        const std::string Part = ReadFile(NumberedPartName("run.csv", Number));
        EXPECT_LE(Part.size(), 4096u) << Number;
        Joined += RowsAfterHeader(Part);
    }
    EXPECT_TRUE(RowsOf(1, 1260).ends_with(Joined)) << Messages();
    const std::string Text = Messages();
    const std::string Said = "Passed over run_0003.csv to run_0004.csv, files that are not this "
                             "recording's: part 3 is run_0005.csv.\n";
    EXPECT_NE(Text.find(Said), std::string::npos) << Text;
    EXPECT_EQ(Text.find(Said), Text.rfind(Said)) << Text;
    EXPECT_EQ(Text.find("Cannot create"), std::string::npos) << Text;
}

// Several parts ending between two looks are told in their order, each followed by the one after
// it, and all of them before the line that says the log is closed.
TEST_F(PartsTest, PartsAreToldInOrderBeforeTheLogIsSaidClosed) {
    for (uint32_t K = 0; K < 60; ++K)
        Library.Reads.push_back(Scans(1 + 42 * K, 42));
    ASSERT_EQ(Run({"-n", "2520", "-o", "t.csv", "--split", "4K"}), 0) << Messages();
    std::vector<std::string> Closed;
    size_t LoggedAt = 0, LastClosedAt = 0;
    const std::vector<std::string> Lines = MessageLines();
    for (size_t I = 0; I < Lines.size(); ++I) {
        if (Lines[I].starts_with("Closed ")) {
            Closed.push_back(Lines[I]);
            LastClosedAt = I;
        }
        if (Lines[I].starts_with("Logged "))
            LoggedAt = I;
    }
    ASSERT_GE(Closed.size(), 10u);
    EXPECT_LT(LastClosedAt, LoggedAt) << Messages();
    for (size_t I = 0; I < Closed.size(); ++I) {
        const std::string Name = NumberedPartName("t.csv", uint32_t(I + 1));
        const std::string Begins = "Closed " + Name + " (";
        EXPECT_TRUE(Closed[I].starts_with(Begins)) << Closed[I];
        const std::string Ends = I + 1 < Closed.size()
                                     ? "); writing part " + std::to_string(I + 2) + ", " +
                                           NumberedPartName("t.csv", uint32_t(I + 2)) + "."
                                     : ").";
        EXPECT_TRUE(Closed[I].ends_with(Ends)) << Closed[I];
    }
}

struct TFreeSpaceCase {
    const char* Name;
    uint64_t Available;
    const char* MinFree;
    std::string Line;
};

class FreeSpaceLine : public PartsTest, public ::testing::WithParamInterface<TFreeSpaceCase> {};

// Two sizes that would read the same get their bytes too.
TEST_P(FreeSpaceLine, TellsTwoDifferentSizesApart) {
    Library.Reads = {Scans(1, 3)};
    Context.IO.DiskSpace = [](const std::string&, TDiskSpace& Space) {
        Space.Total = uint64_t(50) << 30;
        Space.Available = GetParam().Available;
        return 0;
    };
    EXPECT_EQ(Run({"-n", "3", "-o", "run.csv", "--min-free", GetParam().MinFree}), 5);
    EXPECT_EQ(MessageLines(), std::vector<std::string>{GetParam().Line});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeSpaceLine,
    ::testing::Values(TFreeSpaceCase{"Apart", 10u << 20, "19.5M",
                                     "Not starting for free space: 10.0 MiB free on the file "
                                     "system of run.csv, below --min-free 19.5 MiB."},
                      TFreeSpaceCase{"RoundingAlike", 20446207, "20446208",
                                     "Not starting for free space: 19.5 MiB (20446207 bytes) free "
                                     "on the file system of run.csv, below --min-free 19.5 MiB "
                                     "(20446208 bytes)."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
