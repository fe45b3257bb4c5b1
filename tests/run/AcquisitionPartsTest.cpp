// A log in parts at the run layer: where a full part ends against the reads' own boundaries, what
// the writer's change of file leaves in each part, and what the caller is told of finished parts.

#include "core/CsvFormat.h"
#include "device/ScriptedLibrary.h"
#include "run/Acquisition.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Scan k: time stamp k µs (Ticks 32k), voltages k/8 and -k.
TScriptedRead Read(uint32_t First, uint32_t Count) {
    TScriptedRead Result;
    for (uint32_t K = First; K < First + Count; ++K)
        Result.Scans.push_back({K / 8.0, -1.0 * K, 32.0 * K});
    return Result;
}

std::string Rows(uint32_t First, uint32_t Count) {
    std::string Text;
    for (uint32_t K = First; K < First + Count; ++K)
        AppendCsvRow(Text, K, K / 8.0, -1.0 * K, '.');
    return Text;
}

struct TBoundaryCase {
    const char* Name;
    // Bytes of the second part's rows beyond a part that the first read fills exactly.
    int Extra;
    uint32_t TicksPerText;
};

class PartBoundary : public ::testing::TestWithParam<TBoundaryCase> {
  protected:
    void SetUp() override {
        FScratch.emplace();
        FDir = FScratch->Path();
    }
    void TearDown() override { FScratch.reset(); }
    std::optional<TScratchDir> FScratch;
    fs::path FDir;
};

// The part is full exactly at the end of a read, one byte short of it, or one byte over it: the
// next part starts with the next read's first row, or one row earlier, never inside a row.
TEST_P(PartBoundary, AFullPartEndsBetweenRowsWhereverTheReadsEnd) {
    const std::string Header = CsvHeader('.');
    TScriptedLibrary Library;
    Library.Reads = {Read(1, 10), Read(11, 10), Read(21, 10)};
    const uint64_t Limit = Header.size() + Rows(1, 10).size() + GetParam().Extra;

    uint32_t Opened = 1;
    TStartOptions Options;
    Options.DeviceIndex = 0;
    Options.TicksPerText = GetParam().TicksPerText;
    Options.PartSizeLimit = Limit;
    Options.OpenNextPart = [&] {
        return std::make_unique<TLogStream>((FDir / ("part" + std::to_string(++Opened))).string(),
                                            LogStreamMode::NewLog);
    };
    TAcquisition Acquisition(Library.Table());
    ASSERT_EQ(Acquisition
                  .Start(Options, std::make_unique<TLogStream>((FDir / "part1").string(),
                                                               LogStreamMode::NewLog))
                  .Failure,
              TStartFailure::None);
    for (int Tick = 0; Tick < 3; ++Tick)
        Acquisition.Tick('.');
    Acquisition.Stop();
    ASSERT_TRUE(Acquisition.WaitLogClosed(std::chrono::seconds(10)));

    std::string Joined;
    for (uint32_t Part = 1; Part <= Opened; ++Part) {
        const std::string Log = ReadFile(FDir / ("part" + std::to_string(Part)));
        ASSERT_TRUE(Log.starts_with(Header)) << Part;
        EXPECT_LE(Log.size(), Limit) << Part;
        Joined += Log.substr(Header.size());
    }
    EXPECT_EQ(Joined, Rows(1, 30));
    const std::vector<TFinishedPart> Finished = Acquisition.TakeFinishedParts();
    ASSERT_EQ(Finished.size(), Opened - 1);
    uint64_t Counted = 0;
    for (const TFinishedPart& Part : Finished)
        Counted += Part.Rows;
    EXPECT_EQ(Counted + Acquisition.PartRows(), 30u);
    EXPECT_EQ(Finished.front().FileName, (FDir / "part1").string());
    // Each names the part after it, whenever it is told.
    EXPECT_EQ(Finished.front().Next, (FDir / "part2").string());
    if (GetParam().Extra == 0) {
        EXPECT_EQ(ReadFile(FDir / "part1"), Header + Rows(1, 10));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartBoundary,
    ::testing::Values(TBoundaryCase{"ExactlyAtTheReadsEnd", 0, 1},
                      TBoundaryCase{"ExactlyAtTheReadsEndWithTextsOfSixTicks", 0, 6},
                      TBoundaryCase{"ARowBefore", -1, 1}, TBoundaryCase{"InsideTheNextRead", 1, 6}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
