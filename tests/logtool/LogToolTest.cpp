// questrovia-log run in the test's own process on logs written by the program's row formatting:
// statuses and messages as a table, stats against the rows themselves, cut against the bytes of
// the input, standard input read in small pieces, and the progress line.

#include "core/CsvFormat.h"
#include "logtool/LogToolMain.h"
#include "support/ScratchDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// What one in-process run of LogToolMain leaves behind: its exit status, and every byte the tool
// wrote to standard output and standard error, gathered in order by the IO callbacks that Run sets
// up.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A stream that gives its bytes seven at a time, as a slow pipe would.
class TTrickle : public TByteSource {
  public:
    // Holds the bytes that standard input will give. Run builds a new one for each call to
    // IO.StandardInput, so every read of "-" starts at the first byte.
    explicit TTrickle(std::string Bytes) : FBytes(std::move(Bytes)) {}
    const std::string& Name() const override { return FName; }
    // Like a pipe, it can't seek: Size and ReadAt fail with ESPIPE. The tool can only take these
    // bytes once, from the front, through Read.
    bool Seekable() const override { return false; }
    int Size(uint64_t&) const override { return ESPIPE; }
    int ReadAt(uint64_t, char*, size_t, size_t&) const override { return ESPIPE; }
    // Got is the least of the request, seven, and what is left. For example, 20 bytes read with
    // 4096-byte requests come as 7, 7, 6 and then 0, and it stays 0 once every byte has been
    // given.
    int Read(char* Buffer, size_t Count, size_t& Got) override {
        Got = std::min({Count, size_t{7}, FBytes.size() - FAt});
        FBytes.copy(Buffer, Got, FAt);
        FAt += Got;
        return 0;
    }

  private:
    // The name that the tool's messages show for this stream. The "check -" case expects "standard
    // input: point form".
    std::string FName = "standard input";
    std::string FBytes;
    // Offset of the first byte not yet given. It never passes FBytes.size(), because Got is capped
    // by what remains.
    size_t FAt = 0;
};

// SetUp writes every scratch log that the tests name with "%". Run then runs LogToolMain on them
// in this process, with captured output and fixed load settings.
class LogTool : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string Clean = CsvHeader('.');
        // Rows are 1 ms apart. Channel 0 is I / 4 and channel 1 cycles 0 to -9. So rows 501 to 600
        // (I 500 to 599) give channel 0 a minimum of 125, a maximum of 149.75 and a mean of
        // 137.375, as the stats case expects.
        for (uint32_t I = 0; I < 1000; ++I)
            AppendCsvRow(Clean, I * 1000, I * 0.25, -1.0 * (I % 10), '.');
        WriteFile(Path("clean.csv"), Clean);

        std::string Comma = CsvHeader(',');
        // The comma form: ',' inside numbers, which the check case reports as ';' between fields.
        for (uint32_t I = 0; I < 10; ++I)
            AppendCsvRow(Comma, I * 1000, I * 0.5, 1.5, ',');
        WriteFile(Path("comma.csv"), Comma);

        std::string Wrap = CsvHeader('.');
        // The stamps are 1000 µs apart across 2^32. 4294966296 + 1000 wraps to 0, so check names a
        // wrap rather than a step back, and the duration is 0.003 s.
        for (const uint32_t Time : {4294965296u, 4294966296u, 0u, 1000u})
            AppendCsvRow(Wrap, Time, 1, 2, '.');
        WriteFile(Path("wrap.csv"), Wrap);

        // Rows 1 ms apart but for a gap of 5 ms and a step back, a junk line and a partial line.
        std::string Problems = CsvHeader('.');
        // 2000 to 7000 is the 5 ms gap, with four scans missing. 8000 to 6000 is the step back
        // that starts segment 2.
        for (const uint32_t Time : {0u, 1000u, 2000u, 7000u, 8000u, 6000u, 7000u})
            AppendCsvRow(Problems, Time, 1, 2, '.');
        Problems += "junk\r\n";
        AppendCsvRow(Problems, 8000, 1, 2, '.');
        // Five bytes with no line end: the partial last line that check reports.
        Problems += "10000";
        WriteFile(Path("problems.csv"), Problems);

        // The device clock restarts after 50 rows; in the other, time runs to 59 ms, goes back
        // to 30 ms and on to 90 ms.
        std::string Reset = CsvHeader('.');
        // Rows 0 to 49 are stamped from 100000000 and rows 50 to 249 from 0. The second segment's
        // stamps are all below the first's, so check calls the step back a clock reset.
        for (uint32_t I = 0; I < 250; ++I)
            AppendCsvRow(Reset, I < 50 ? 100000000 + I * 1000 : (I - 50) * 1000, 1, 2, '.');
        WriteFile(Path("reset.csv"), Reset);
        std::string Fold = CsvHeader('.');
        // Rows 0 to 59 are stamped 0 to 59000 with channel 0 at 1. Rows 60 to 120 are stamped
        // 30000 to 90000 with channel 0 at 2. A stats span at 0.07 s finds @40000 in the second
        // pass, and the value 2 shows that.
        for (uint32_t I = 0; I < 121; ++I)
            AppendCsvRow(Fold, I < 60 ? I * 1000 : (I - 30) * 1000, I < 60 ? 1 : 2, 0, '.');
        WriteFile(Path("fold.csv"), Fold);

        std::string Infinite = CsvHeader('.');
        // One value each of INF, -INF and NAN beside finite ones. The stats cases expect them to
        // be counted apart and left out of the figures.
        AppendCsvRow(Infinite, 0, INFINITY, 1, '.');
        AppendCsvRow(Infinite, 1000, -INFINITY, 1, '.');
        AppendCsvRow(Infinite, 2000, 1, NAN, '.');
        WriteFile(Path("infinite.csv"), Infinite);

        std::string Late = CsvHeader('.');
        // Stamps begin at @1000, not @0, so --from @500 lies before the file's start.
        for (uint32_t I = 1; I <= 100; ++I)
            AppendCsvRow(Late, I * 1000, 1, 2, '.');
        WriteFile(Path("late.csv"), Late);
        const std::string Header = CsvHeader('.');
        // The header without its last two bytes. The case for this file expects that to be the
        // header with no line end.
        WriteFile(Path("headeronly.csv"), Header.substr(0, Header.size() - 2));

        WriteFile(Path("notalog.txt"), "time,a,b\n1,2,3\n");
        WriteFile(Path("empty.csv"), "");
        // No case may change these bytes. The cut to it without --force must leave them, and the
        // last check of StatusesAndMessages reads them back.
        WriteFile(Path("existing.csv"), "keep me");
    }

    std::string Path(const std::string& Name) const { return FDir.File(Name); }

    // Input becomes standard input for any "-" argument. OnProgress, when given, is called by the
    // loader.
    TRun Run(std::vector<std::string> Arguments, const std::string& Input = {},
             std::function<void(const TLoadProgress&)> OnProgress = {}) {
        TRun Result;
        TLogToolIO IO;
        IO.Load.OnProgress = std::move(OnProgress);
        IO.Out = [&](std::string_view Bytes) { Result.Out += Bytes; };
        IO.Err = [&](std::string_view Bytes) { Result.Err += Bytes; };
        // Copies Input into the lambda. Each request for standard input then gets a new TTrickle
        // over the same bytes.
        IO.StandardInput = [Input] { return std::make_unique<TTrickle>(Input); };
        // With small chunks and two threads, any file larger than 4096 bytes is read in more than
        // one chunk.
        IO.Load.ChunkBytes = 4096;
        IO.Load.Threads = 2;
        // No delay, so the progress line shows up even in runs this short.
        IO.ProgressDelay = std::chrono::milliseconds(0);
        // "%name" becomes the scratch folder's path of name. Any other argument, "-" included,
        // passes through unchanged.
        for (std::string& Argument : Arguments)
            if (Argument.starts_with("%"))
                Argument = Path(Argument.substr(1));
        // The program name goes in as argument 0, as a shell would pass it.
        Arguments.insert(Arguments.begin(), "questrovia-log");
        Result.Status = LogToolMain(Arguments, IO);
        return Result;
    }

    TScratchDir FDir;
};

// One command line and what it must give: the exit status, pieces of standard output, and standard
// error.
struct TCase {
    std::vector<std::string> Arguments; // %name: a file of the scratch folder
    int Status;
    std::vector<std::string> Out; // each must appear in standard output
    std::string Err;              // must appear in standard error; empty: it must be empty
};

TEST_F(LogTool, StatusesAndMessages) {
    const TCase Cases[] = {
        {{"check", "%clean.csv"},
         0,
         {": point form (',' between fields), 1000 rows\n",
          "  time: @0 to @999000, 0.999 s; usual step 1000 µs\n", "  clean\n"},
         ""},
        {{"check", "%comma.csv"},
         0,
         {"comma form (';' between fields, ',' in numbers), 10 rows", "clean"},
         ""},
        {{"check", "%wrap.csv"},
         0,
         {"  wrap of the 32-bit time stamp at line 4, 0.001 s: @4294966296 to @0 (not a fault)\n",
          "  time: @4294965296 to @1000, 0.003 s", "  clean\n"},
         ""},
        {{"check", "%problems.csv"},
         1,
         {"  gap at line 5, 0.002 s: @2000 to @7000, 0.005 s, 4 scans missing\n",
          "  time goes backwards at line 7, 0.008 s: @8000 to @6000, by 0.002 s; segment 2 "
          "starts at 0.009 s\n",
          "  bad lines: 1; line 9 (not three fields)\n",
          "  partial last line: 5 bytes without a line end\n",
          "  problems: 1 gap, 1 step backwards, 1 bad line, a partial last line\n"},
         ""},
        // A device clock reset: reported, a truthful duration, every row reachable.
        {{"check", "%reset.csv"},
         1,
         {": point form (',' between fields), 250 rows\n",
          "  time: @100000000 to @199000, 0.249 s in 2 segments; usual step 1000 µs\n",
          "  clock reset at line 52, 0.049 s: @100049000 to @0, by 100.049 s (before @100000000, "
          "where its segment began); segment 2 starts at 0.05 s\n",
          "  problems: 1 clock reset\n"},
         ""},
        {{"stats", "%reset.csv", "--from", "0.05", "--to", "0.06"},
         0,
         {": 10 rows (51 to 60 of 250), 0.05 s (@0) to 0.059 s (@9000)\n"},
         ""},
        {{"stats", "%reset.csv", "--from", "@5000", "--to", "@6000"},
         0,
         {": 1 row (56 to 56 of 250), 0.055 s (@5000) to 0.055 s (@5000)\n"},
         ""},
        {{"stats", "%reset.csv", "--to", "0.25"}, 0, {": 250 rows (1 to 250 of 250)"}, ""},
        {{"stats", "%reset.csv", "--from", "@99000000"},
         2,
         {},
         "--from @99000000 is a time stamp that none of the 2 segments of " + Path("reset.csv") +
             " shows: they run @100000000 to @100050000, @0 to @200000"},
        {{"check", "%fold.csv"},
         1,
         {"  time: @0 to @90000, 0.12 s in 2 segments; usual step 1000 µs\n",
          "  time goes backwards at line 62, 0.059 s: @59000 to @30000, by 0.029 s; segment 2 "
          "starts at 0.06 s\n",
          "  problems: 1 step backwards\n"},
         ""},
        // Time goes back and on: one place for each time, in file order.
        {{"stats", "%fold.csv", "--from", "0.059", "--to", "0.06"},
         0,
         {": 1 row (60 to 60 of 121)"},
         ""},
        {{"stats", "%fold.csv", "--from", "0.07", "--to", "0.071"},
         0,
         {": 1 row (71 to 71 of 121), 0.07 s (@40000) to 0.07 s (@40000)\n",
          "A/D 0        1    2    2     2    2    0    0\n"},
         ""},
        // The figures are of the finite values; the others are counted apart.
        {{"stats", "%infinite.csv"},
         0,
         {"A/D 0        1    1    1     1    1    0    0\n",
          "A/D 1        2    1    1     1    1    0    0\n", "A/D 0: 1 INF and 1 -INF left out\n",
          "A/D 1: 1 NAN left out\n"},
         ""},
        {{"stats", "%late.csv", "--from", "@500"},
         2,
         {},
         "--from @500 is before the start of " + Path("late.csv") +
             ", which begins at 0 s (@1000)"},
        {{"stats", "%late.csv", "--to", "@200000"}, 2, {}, "--to @200000 is past the end"},
        {{"check", "%headeronly.csv"},
         3,
         {},
         "headeronly.csv holds a log's header line without its line end, and nothing else"},
        {{"check", "%clean.csv", "%problems.csv", "%missing.csv"},
         3,
         {"  clean\n", "  problems: "},
         "missing.csv: No such file or directory"},
        {{"check", "%notalog.txt"},
         3,
         {},
         "notalog.txt is not a log of this program: its first line should be \"µs\",\"A/D 0\","},
        {{"check", "%empty.csv"}, 3, {}, "empty.csv is empty: a log begins with the line"},
        {{"check", "-"}, 1, {"standard input: point form", "problems: "}, ""},
        {{"check"}, 2, {}, "questrovia-log: check needs a FILE\nTry 'questrovia-log --help'"},
        {{}, 2, {}, "no command: use check, stats or cut"},
        {{"frob", "%clean.csv"}, 2, {}, "unknown command 'frob': use check, stats or cut"},
        {{"check", "--json", "%clean.csv"}, 2, {}, "check takes no option --json"},
        {{"--from", "1", "stats"}, 2, {}, "option --from before the command"},
        {{"stats", "%clean.csv", "--bogus"}, 2, {}, "unknown option '--bogus'"},
        {{"stats", "%clean.csv", "--from"}, 2, {}, "option --from needs a value"},
        {{"stats", "%clean.csv", "--json=yes"}, 2, {}, "option --json takes no value"},
        {{"stats", "%clean.csv", "%comma.csv"}, 2, {}, "stats takes one FILE, not 2"},
        {{"stats", "%clean.csv", "--from", "1x"},
         2,
         {},
         "bad time '1x' for --from: use seconds from the first row (90, 1.5, 2m30s, 1h) or a "
         "time stamp in µs as the file prints it (@1484000)"},
        {{"stats", "%clean.csv", "--from", "2"},
         2,
         {},
         "--from 2 is past the end of " + Path("clean.csv") + ", which ends at 1 s (@1000000)"},
        {{"stats", "%clean.csv", "--to", "1.5"}, 2, {}, "--to 1.5 is past the end of"},
        {{"stats", "%clean.csv", "--from", "0.5", "--to", "0.5"},
         2,
         {},
         "--to 0.5 is not after --from 0.5: 0.5 s (@500000) against 0.5 s (@500000)"},
        {{"stats", "%clean.csv", "--from", "0.5", "--to", "@600000"},
         0,
         {": 100 rows (501 to 600 of 1000), 0.5 s (@500000) to 0.599 s (@599000)\n",
          "channel  count",
          "A/D 0      100  125  149.75  137.375  137.5644167  7.216517512  24.75\n"},
         ""},
        {{"stats", "%clean.csv", "--to", "1"}, 0, {": 1000 rows (1 to 1000 of 1000)"}, ""},
        {{"cut", "%clean.csv"}, 2, {}, "cut needs -o OUT (or -o - for standard output)"},
        {{"cut", "-", "-o", "-"},
         2,
         {},
         "cut reads its FILE twice, so it cannot be standard input"},
        {{"cut", "%clean.csv", "-o", "%existing.csv"},
         3,
         {},
         "existing.csv exists: use --force to replace it"},
        {{"cut", "%clean.csv", "-o", "%clean.csv", "--force"},
         3,
         {},
         "clean.csv is the input file: cut never writes over its input"},
        {{"cut", "%clean.csv", "--to", "9", "-o", "%new.csv"}, 2, {}, "--to 9 is past the end"},
        {{"cut", "%clean.csv", "-o", "%nofolder/new.csv"},
         3,
         {},
         "Cannot create file " + Path("nofolder/new.csv") + ": No such file or directory"},
        {{"--version"}, 0, {"questrovia-log 0.2.0\n"}, ""},
        {{"--help"}, 0, {"Usage: questrovia-log check FILE...", "Exit status:"}, ""},
    };
    // The bytes of problems.csv are the standard input of every case. Only the cases that name "-"
    // read them; "check -" must then report problems and exit with 1.
    std::string Input;
    {
        std::ifstream In(Path("problems.csv"), std::ios::binary);
        Input.assign(std::istreambuf_iterator<char>(In), {});
    }
    for (const TCase& Case : Cases) {
        // The arguments joined, so a failed expectation names its command line.
        std::string Shown;
        for (const std::string& Argument : Case.Arguments)
            Shown += " " + Argument;
        const TRun Result = Run(Case.Arguments, Input);
        EXPECT_EQ(Result.Status, Case.Status) << Shown << "\n" << Result.Out << Result.Err;
        for (const std::string& Text : Case.Out)
            EXPECT_NE(Result.Out.find(Text), std::string::npos) << Shown << ": " << Result.Out;
        // An empty Err means standard error must hold nothing at all, not just any text.
        if (Case.Err.empty())
            EXPECT_EQ(Result.Err, "") << Shown;
        else
            EXPECT_NE(Result.Err.find(Case.Err), std::string::npos) << Shown << ": " << Result.Err;
    }
    // The cut to existing.csv without --force left its contents as they were.
    EXPECT_EQ(ReadFile(Path("existing.csv")), "keep me");
}

TEST_F(LogTool, JsonStatisticsAreThoseOfTheRows) {
    // 0.1 s to 0.3 s takes rows 100 to 299, which is 200 rows stamped @100000 to @299000.
    const TRun Result = Run({"stats", "%clean.csv", "--from", "0.1", "--to", "0.3", "--json"});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const nlohmann::json Json = nlohmann::json::parse(Result.Out);
    EXPECT_EQ(Json["rows"], 200);
    EXPECT_EQ(Json["first_us"], 100000);
    EXPECT_EQ(Json["last_us"], 299000);
    ASSERT_EQ(Json["channels"].size(), 2u);
    // Rows 100 to 299: channel 0 is I / 4, channel 1 is -(I % 10).
    const nlohmann::json& A = Json["channels"][0];
    EXPECT_EQ(A["count"], 200);
    // Channel 0 runs 25 to 74.75, so the mean is (25 + 74.75) / 2 = 49.875 and the peak-to-peak is
    // 49.75.
    EXPECT_EQ(A["min"], 25.0);
    EXPECT_EQ(A["max"], 74.75);
    EXPECT_DOUBLE_EQ(A["mean"].get<double>(), 49.875);
    EXPECT_DOUBLE_EQ(A["p2p"].get<double>(), 49.75);
    double Squares = 0;
    for (int I = 100; I < 300; ++I)
        Squares += (I * 0.25) * (I * 0.25);
    EXPECT_NEAR(A["rms"].get<double>(), std::sqrt(Squares / 200), 1e-12);
    const nlohmann::json& B = Json["channels"][1];
    // Over 200 rows, each of 0 to -9 comes 20 times. The mean is -4.5, and the variance is 28.5 -
    // 20.25 = 8.25.
    EXPECT_DOUBLE_EQ(B["mean"].get<double>(), -4.5);
    EXPECT_NEAR(B["std"].get<double>(), std::sqrt(8.25), 1e-12);
    for (const char* Key :
         {"name", "count", "min", "max", "mean", "rms", "std", "p2p", "nan", "inf", "-inf"})
        EXPECT_TRUE(B.contains(Key)) << Key;

    // INF, -INF and 1: the count and the figures of the 1, the others counted apart.
    const TRun Infinite = Run({"stats", "%infinite.csv", "--json"});
    ASSERT_EQ(Infinite.Status, 0) << Infinite.Err;
    // Channel 0 holds INF, -INF and 1, so only the 1 makes the figures.
    const nlohmann::json I = nlohmann::json::parse(Infinite.Out)["channels"][0];
    EXPECT_EQ(I["count"], 1);
    EXPECT_EQ(I["min"], 1.0);
    EXPECT_EQ(I["mean"], 1.0);
    EXPECT_EQ(I["rms"], 1.0);
    EXPECT_EQ(I["std"], 0.0);
    EXPECT_EQ(I["nan"], 0);
    EXPECT_EQ(I["inf"], 1);
    EXPECT_EQ(I["-inf"], 1);

    // The span is half a step wide, yet it holds the row at exactly 0.1 s, so one row is reported.
    const TRun Empty = Run({"stats", "%clean.csv", "--from", "0.1", "--to", "0.1005", "--json"});
    ASSERT_EQ(Empty.Status, 0) << Empty.Err;
    const nlohmann::json None = nlohmann::json::parse(Empty.Out);
    EXPECT_EQ(None["rows"], 1);
}

// Cut's output is the header and one stretch of the input's bytes: from the first row in the span
// to the line end of the last, junk lines between them included.
TEST_F(LogTool, CutWritesTheRowsBytesAsTheInputHasThem) {
    std::string Input = CsvHeader(',');
    std::vector<size_t> Starts; // of each row's line
    for (uint32_t I = 0; I < 3000; ++I) {
        // Placed before row 1500 is appended, so it falls after row 1499's line end and inside the
        // 1400 to 1600 cut.
        if (I == 1500)
            Input += "a line that is no row\r\n";
        // Starts[I] is the offset of row I's line. Slicing between two entries gives whole rows,
        // with any junk line between them.
        Starts.push_back(Input.size());
        AppendCsvRow(Input, I * 1000, std::sin(I * 0.01), I * 0.001, ',');
    }
    // The end entry equals the file size, so a cut up to the last row can take Starts[3000].
    Starts.push_back(Input.size());
    WriteFile(Path("in.csv"), Input);
    const std::string Header = CsvHeader(',');

    struct TCut {
        std::vector<std::string> Span;
        size_t First;
        size_t Last; // after the last row
    };
    const TCut Cuts[] = {
        {{}, 0, 3000},
        {{"--from", "1"}, 1000, 3000},
        {{"--from", "1.4", "--to", "1.6"}, 1400, 1600}, // the junk line inside
        {{"--from", "@2999000"}, 2999, 3000},
        {{"--to", "0.0005"}, 0, 1},
        {{"--from", "0.0005", "--to", "0.0009"}, 1, 1}, // no row: the header alone
    };
    int N = 0;
    for (const TCut& Cut : Cuts) {
        const std::string Expected =
            Header + Input.substr(Starts[Cut.First], Starts[Cut.Last] - Starts[Cut.First]);
        std::vector<std::string> ToFile = {"cut", "%in.csv", "-o",
                                           "%out" + std::to_string(N++) + ".csv"};
        ToFile.insert(ToFile.end(), Cut.Span.begin(), Cut.Span.end());
        const TRun Written = Run(ToFile);
        ASSERT_EQ(Written.Status, 0) << Written.Err;
        // Writing to a file, the tool reports the row count on standard error. For example, 1400
        // to 1600 must mention "200 row".
        EXPECT_NE(Written.Err.find(std::to_string(Cut.Last - Cut.First) + " row"),
                  std::string::npos)
            << Written.Err;
        EXPECT_EQ(ReadFile(Path(ToFile[3].substr(1))), Expected) << Cut.First;

        // With -o - and -q, standard output gets exactly the header and the rows' bytes, and
        // standard error stays empty.
        std::vector<std::string> ToOutput = {"cut", "%in.csv", "-o", "-", "-q"};
        ToOutput.insert(ToOutput.end(), Cut.Span.begin(), Cut.Span.end());
        const TRun Printed = Run(ToOutput);
        ASSERT_EQ(Printed.Status, 0) << Printed.Err;
        EXPECT_EQ(Printed.Out, Expected) << Cut.First;
        EXPECT_EQ(Printed.Err, "");
    }
    // --force replaces an existing file.
    const TRun Forced = Run({"cut", "%in.csv", "-o", "%existing.csv", "--force", "--to", "1"});
    ASSERT_EQ(Forced.Status, 0) << Forced.Err;
    EXPECT_EQ(ReadFile(Path("existing.csv")),
              Header + Input.substr(Starts[0], Starts[1000] - Starts[0]));
}

TEST_F(LogTool, ProgressIsShownWhenAskedAndWipedAtTheEnd) {
    const TRun Shown = Run({"check", "%clean.csv", "--progress"});
    EXPECT_EQ(Shown.Status, 0);
    EXPECT_NE(Shown.Err.find("\rReading " + Path("clean.csv") + ": "), std::string::npos)
        << Shown.Err;
    EXPECT_NE(Shown.Err.find("% ("), std::string::npos) << Shown.Err;
    // Ends wiped: a carriage return, spaces, a carriage return.
    ASSERT_GE(Shown.Err.size(), 2u);
    // The progress line is wiped at the end, so standard error's last byte is a carriage return.
    EXPECT_EQ(Shown.Err.back(), '\r');
    EXPECT_EQ(Shown.Out.find("Reading"), std::string::npos);

    // Without --progress nothing is written, because captured output is no terminal. -q also
    // silences a progress line that was asked for.
    EXPECT_EQ(Run({"check", "%clean.csv"}).Err, ""); // not a terminal
    EXPECT_EQ(Run({"check", "%clean.csv", "--progress", "-q"}).Err, "");
}

// A log cut short by another process while check reads it: said, not taken for a partial line.
TEST_F(LogTool, CheckSaysALogWasCutShortWhileItWasRead) {
    std::string Text = CsvHeader('.');
    // 20000 rows make a file far larger than one 4096-byte chunk, so the loader reports progress
    // while bytes are still unread.
    for (uint32_t I = 0; I < 20000; ++I)
        AppendCsvRow(Text, I * 1000, std::sin(I * 0.01), 1, '.');
    WriteFile(Path("shrinking.csv"), Text);
    bool Cut = false;
    // At the first progress report, and only the first because of the exchange, the file is shrunk
    // to 10000 bytes under the reader.
    const TRun Result = Run({"check", "%shrinking.csv"}, {}, [&](const TLoadProgress&) {
        if (!std::exchange(Cut, true))
            std::filesystem::resize_file(Path("shrinking.csv"), 10000);
    });
    EXPECT_TRUE(Cut);
    // Exit status 3, as for the other cases where the file could not be read. The message gives
    // the size at the start and the size it was cut to.
    EXPECT_EQ(Result.Status, 3);
    EXPECT_NE(Result.Err.find("shrinking.csv was cut short to 10000 bytes while it was read: it "
                              "held " +
                              std::to_string(Text.size()) + " bytes when the read began"),
              std::string::npos)
        << Result.Err;
    // The cut must not be taken for a partial last line.
    EXPECT_EQ(Result.Out.find("partial last line"), std::string::npos) << Result.Out;
}

} // namespace
