// A log read while it is written: by the program's own log writer, by hand to place a partial
// line, cut short or replaced under the reader; loading cancelled and resumed; queries from
// another thread while a load runs.

#include "core/Exceptions.h"
#include "core/LogThread.h"
#include "core/NumberFormat.h"
#include "logfile/LogText.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace LogText;
using namespace std::chrono_literals;

void Append(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::app) << Bytes;
}

void WaitWritten(const TLogThread& Writer, uint64_t Texts) {
    for (int I = 0; I < 5000 && Writer.TextsWritten() < Texts; ++I)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Writer.TextsWritten(), Texts);
}

// The rows as the file shows them: voltages to 15 digits.
void ExpectRows(const TLogFile& File, const std::vector<TRow>& Rows) {
    ASSERT_EQ(File.Rows(), Rows.size());
    const std::vector<TPoint> Points = File.Points({0, Rows.size()});
    for (size_t I = 0; I < Rows.size(); ++I) {
        ASSERT_EQ(Points[I].Time, Rows[I].Time) << I;
        ASSERT_EQ(FormatGeneral(Points[I].Volts[0], '.'), FormatGeneral(Rows[I].Volts0, '.')) << I;
        ASSERT_EQ(FormatGeneral(Points[I].Volts[1], '.'), FormatGeneral(Rows[I].Volts1, '.')) << I;
    }
}

// The writer queues the header and then a tick's rows at a time, as a run does; after each tick
// has reached the file, a refresh brings exactly the rows written so far.
TEST(Follow, ALogBeingWrittenRefreshesToExactlyTheRowsWritten) {
    TScratchDir Dir;
    const std::string Path = Dir.File("Log.csv");
    TLogThread Writer(Path);
    Writer.Add(CsvHeader('.'));
    WaitWritten(Writer, 1);
    TLogFile File(Path);
    File.Load();
    EXPECT_EQ(File.Rows(), 0u);

    std::vector<TRow> Written;
    uint64_t Texts = 1;
    for (uint32_t Tick = 0; Tick < 60; ++Tick) {
        std::string Text;
        const uint32_t Count = Tick % 7 == 0 ? 0 : Tick % 3 == 0 ? 1000 : 15;
        for (uint32_t I = 0; I < Count; ++I) {
            const uint32_t K = static_cast<uint32_t>(Written.size());
            Written.push_back({K * 1000u, std::sin(K * 0.1) * 5, K * 0.0005});
            AppendCsvRow(Text, Written.back().Time, Written.back().Volts0, Written.back().Volts1,
                         '.');
        }
        if (!Text.empty()) {
            Writer.Add(Text);
            WaitWritten(Writer, ++Texts);
        }
        const TReadOutcome Outcome = File.Refresh();
        EXPECT_EQ(Outcome.NewRows, Count);
        ExpectRows(File, Written);
        EXPECT_EQ(File.Summary().PartialBytes, 0u);
    }
    EXPECT_TRUE(File.Breaks().empty());
    EXPECT_EQ(File.Summary().Step, 1000u);
}

TEST(Follow, APartialLineWaitsForItsLineEnd) {
    TScratchDir Dir;
    const std::string Path = Dir.File("Log.csv");
    WriteFile(Path, Log(Steady(0, 1000, 3)));
    TLogFile File(Path);
    File.Load();
    Append(Path, "3000,0.7");
    EXPECT_EQ(File.Refresh().NewRows, 0u);
    EXPECT_EQ(File.Summary().PartialBytes, 8u);
    Append(Path, "5,-1.5\r");
    EXPECT_EQ(File.Refresh().NewRows, 0u);
    Append(Path, "\n4000,1,2\r\n");
    EXPECT_EQ(File.Refresh().NewRows, 2u);
    EXPECT_EQ(File.RowAt(3).Volts[0], 0.75);
    EXPECT_EQ(File.Summary().PartialBytes, 0u);
    EXPECT_EQ(File.Summary().BadLines, 0u);
}

struct TChangeCase {
    const char* Name;
    std::string Then;
    const char* Message;
};

// Cut short below what was read, or rewritten by a new run into the same name: the rows read no
// longer describe the file, and a refresh says so instead of joining rows of another run.
TEST(Follow, AFileCutShortOrReplacedUnderTheReaderIsAnError) {
    const std::string First = Log(Steady(0, 1000, 50));
    const TChangeCase Cases[] = {
        {"cut short", First.substr(0, 300), "was cut short to 300 bytes while open"},
        {"emptied", "", "was cut short to 0 bytes while open"},
        {"a new run, longer", Log(Steady(7, 1000, 80)), "was replaced while open"},
    };
    for (const TChangeCase& Case : Cases) {
        TScratchDir Dir;
        const std::string Path = Dir.File("Log.csv");
        WriteFile(Path, First);
        TLogFile File(Path);
        File.Load();
        WriteFile(Path, Case.Then);
        try {
            File.Refresh();
            ADD_FAILURE() << Case.Name << ": refreshed";
        } catch (const ELogReadError& Error) {
            EXPECT_NE(Error.Message().find(Case.Message), std::string::npos)
                << Case.Name << ": " << Error.Message();
        }
        EXPECT_EQ(File.Rows(), 50u) << Case.Name;
    }
}

// Cancelled after its first piece, a load keeps what it joined; the next read goes on from there.
TEST(Follow, ACancelledLoadKeepsItsRowsAndResumes) {
    TScratchDir Dir;
    const std::string Path = Dir.File("Log.csv");
    const std::vector<TRow> Rows = Steady(0, 1000, 200000);
    WriteFile(Path, Log(Rows));
    TLoadOptions Settings = Options(2, 64 << 10);
    TLogFile* Self = nullptr;
    int Pieces = 0;
    Settings.OnProgress = [&](const TLoadProgress& Progress) {
        EXPECT_GT(Progress.BytesTotal, 0u);
        if (++Pieces == 1)
            Self->Cancel();
    };
    TLogFile File(Path, Settings);
    Self = &File;
    const TReadOutcome First = File.Load();
    EXPECT_TRUE(First.Cancelled);
    EXPECT_GT(First.NewRows, 0u);
    EXPECT_LT(First.NewRows, Rows.size());
    const TReadOutcome Rest = File.Load();
    EXPECT_FALSE(Rest.Cancelled);
    EXPECT_EQ(First.NewRows + Rest.NewRows, Rows.size());
    ExpectRows(File, Rows);
}

// Cut short while it is being read (from the progress callback, on the reading thread, between
// two pieces): the load says so, and keeps every whole row before the cut, the rest of the cut
// line waiting as a partial line.
TEST(Follow, AFileCutShortWhileItIsReadKeepsTheRowsBeforeTheCut) {
    const std::vector<TRow> Rows = Steady(0, 1000, 200000);
    const std::string Text = Log(Rows);
    const size_t Cut = Text.size() * 3 / 4 + 5; // inside a line
    auto Source = std::make_unique<TMemorySource>("Log.csv", Text);
    TMemorySource& Shrinking = *Source;
    TLoadOptions Settings = Options(2, 16 << 10);
    bool Done = false;
    Settings.OnProgress = [&](const TLoadProgress&) {
        if (!Done)
            Shrinking.Truncate(Cut);
        Done = true;
    };
    TLogFile File(std::move(Source), Settings);
    // Said, with the rows read up to the cut kept.
    try {
        File.Load();
        ADD_FAILURE() << "no error";
    } catch (const ELogReadError& Error) {
        EXPECT_EQ(Error.Message(), "Log.csv was cut short to " + std::to_string(Cut) +
                                       " bytes while it was read: it held " +
                                       std::to_string(Text.size()) + " bytes when the read began");
    }
    const size_t LastLineEnd = Text.rfind('\n', Cut - 1) + 1;
    const uint64_t Whole = static_cast<uint64_t>(
        std::count(Text.begin(), Text.begin() + static_cast<long>(LastLineEnd), '\n') - 1);
    ExpectRows(File, std::vector<TRow>(Rows.begin(), Rows.begin() + static_cast<long>(Whole)));
    EXPECT_EQ(File.Summary().BytesRead, LastLineEnd);
    EXPECT_EQ(File.Summary().PartialBytes, Cut - LastLineEnd);
    EXPECT_EQ(File.Refresh().NewRows, 0u);
}

// Another thread asks while the load runs: every answer describes the rows joined so far, whole.
TEST(Follow, QueriesFromAnotherThreadSeeWholePiecesOnly) {
    TScratchDir Dir;
    const std::string Path = Dir.File("Log.csv");
    std::vector<TRow> Rows;
    for (uint32_t I = 0; I < 300000; ++I)
        Rows.push_back({I * 1000, 1.0, -2.0});
    WriteFile(Path, Log(Rows));
    TLogFile File(Path, Options(2, 32 << 10));
    std::atomic<bool> Done{false};
    std::thread Viewer([&] {
        uint64_t Seen = 0;
        while (!Done) {
            const TLogSummary Summary = File.Summary();
            ASSERT_GE(Summary.Rows, Seen);
            Seen = Summary.Rows;
            const TSpanStats Stats = File.Stats({0, Summary.Rows});
            ASSERT_GE(Stats.Rows.Count(), Summary.Rows);
            if (Stats.Rows.Count() > 0) {
                ASSERT_EQ(Stats.Channels[0].Count, Stats.Rows.Count());
                ASSERT_EQ(Stats.Channels[0].Mean, 1.0);
                ASSERT_EQ(Stats.Channels[1].Max, -2.0);
            }
            const std::vector<TColumn> Columns = File.Envelope(1, 0, 300000000, 100);
            ASSERT_EQ(Columns.size(), 100u);
        }
    });
    File.Load();
    Done = true;
    Viewer.join();
    EXPECT_EQ(File.Rows(), Rows.size());
}

} // namespace
