// Small logs with known answers, each read whole in one piece on one thread, in pieces of 4 KiB on
// three and of 16 bytes on two, which must agree.

#include "core/Exceptions.h"
#include "logfile/LogText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace {

using namespace LogText;

// The header line of a point-form log, ending in CR LF. CommaHeader separates its fields with
// semicolons, as comma-form logs do.
const std::string Header = "\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n";
const std::string CommaHeader = "\"\xB5s\";\"A/D 0\";\"A/D 1\"\r\n";

// Missing defaults to 0, so wraps and backward steps need not give it.
struct TExpectedBreak {
    TBreakKind Kind;
    uint64_t Row;
    uint64_t Line;
    uint64_t Missing = 0;
};

struct TCase {
    const char* Name;
    std::string Bytes;
    TLogForm Form;
    uint64_t Rows;
    int64_t FirstTime;
    int64_t LastTime;
    uint64_t Step;
    std::vector<TExpectedBreak> Breaks;
    std::vector<std::pair<uint64_t, TLineFault>> BadLines;
    uint64_t PartialBytes = 0;
};

std::vector<TCase> Cases() {
    // The same kind of four-row log with every CR removed, so each line ends in LF alone.
    const std::string Lf = [] {
        std::string Text;
        for (char C : Log(Steady(0, 1000, 4)))
            if (C != '\r')
                Text += C;
        return Text;
    }();
    // LongLine is 1 MiB of 'x' and then CR LF.
    const std::string LongLine = std::string(1 << 20, 'x') + "\r\n";
    return {
        {"point form", Log(Steady(0, 1000, 5)), TLogForm::Point, 5, 0, 4000, 1000, {}, {}},
        {"comma form", Log(Steady(500, 1000, 5), ','), TLogForm::Comma, 5, 500, 4500, 1000, {}, {}},
        {"LF line ends", Lf, TLogForm::Point, 4, 0, 3000, 1000, {}, {}},
        {"only a header", Header, TLogForm::Point, 0, 0, 0, 0, {}, {}},
        {"wrap at 2^32 us",
         Log({{4294965296u, 1, 1}, {4294966296u, 1, 1}, {0, 1, 1}, {1000, 1, 1}}),
         TLogForm::Point,
         4,
         4294965296,
         4294968296,
         1000,
         {{TBreakKind::Wrap, 2, 4}},
         {}},
        {"wrap across a gap",
         Log({{4294965296u, 1, 1}, {4294966296u, 1, 1}, {3000, 1, 1}}),
         TLogForm::Point,
         3,
         4294965296,
         4294970296,
         1000,
         {{TBreakKind::Wrap, 2, 4}, {TBreakKind::Gap, 2, 4, 3}},
         {}},
        {"gap",
         Log({{0, 1, 1}, {1000, 1, 1}, {2000, 1, 1}, {5000, 1, 1}, {6000, 1, 1}}),
         TLogForm::Point,
         5,
         0,
         6000,
         1000,
         {{TBreakKind::Gap, 3, 5, 2}},
         {}},
        // A new segment of the time line one step after the row before: 3000, then 4000.
        {"time going backwards",
         Log({{0, 1, 1}, {1000, 1, 1}, {2000, 1, 1}, {1500, 1, 1}, {2500, 1, 1}}),
         TLogForm::Point,
         5,
         0,
         4000,
         1000,
         {{TBreakKind::Backwards, 3, 5}},
         {}},
        {"backwards below the first time",
         Log({{100, 1, 1}, {1100, 1, 1}, {50, 1, 1}}),
         TLogForm::Point,
         3,
         100,
         2100,
         1000,
         {{TBreakKind::Backwards, 2, 4}},
         {}},
        {"bad lines",
         Header + "0,1,1\r\nabc\r\n\r\n1000,2\r\n2000,x,1\r\n-1,2,3\r\n4294967296,1,1\r\n" +
             "3000,nan,1\r\n4000,1e400,1\r\n5000,NAN,-INF\r\n",
         TLogForm::Point,
         2,
         0,
         5000,
         5000,
         {},
         {{3, TLineFault::FieldCount},
          {4, TLineFault::Empty},
          {5, TLineFault::FieldCount},
          {6, TLineFault::BadNumber},
          {7, TLineFault::BadTime},
          {8, TLineFault::BadTime},
          {9, TLineFault::BadNumber},
          {10, TLineFault::BadNumber}}},
        {"a point-form row in a comma-form log",
         CommaHeader + "0;1,5;2\r\n1000;1.5;2\r\n",
         TLogForm::Comma,
         1,
         0,
         0,
         0,
         {},
         {{3, TLineFault::BadNumber}}},
        {"partial last line",
         Log(Steady(0, 1000, 3)) + "3000,1.2",
         TLogForm::Point,
         3,
         0,
         2000,
         1000,
         {},
         {},
         8},
        {"NULs and binary junk",
         Header + "0,1,1\r\n" + std::string("\0\0\0\xFF\xFE,\x01\r\n", 9) + "1000,1,1\r\n",
         TLogForm::Point,
         2,
         0,
         1000,
         1000,
         {},
         {{3, TLineFault::FieldCount}}},
        {"a 1 MB line",
         Header + "0,1,1\r\n" + LongLine + "1000,1,1\r\n",
         TLogForm::Point,
         2,
         0,
         1000,
         1000,
         {},
         {{3, TLineFault::TooLong}}},
        {"lines of 4096 bytes with their CR, and of 4097",
         Header + "0,1,1\r\n" + std::string(4095, '1') + "\r\n" + std::string(4096, '1') +
             "\r\n1000,1,1\r\n",
         TLogForm::Point,
         2,
         0,
         1000,
         1000,
         {},
         {{3, TLineFault::FieldCount}, {4, TLineFault::TooLong}}},
        {"a 1 MB line at the end",
         Header + "0,1,1\r\n" + LongLine,
         TLogForm::Point,
         1,
         0,
         0,
         0,
         {},
         {{3, TLineFault::TooLong}}},
        {"a 1 MB line still being written",
         Header + "0,1,1\r\n" + LongLine.substr(0, 1 << 20),
         TLogForm::Point,
         1,
         0,
         0,
         0,
         {},
         {},
         1 << 20},
    };
}

// Every byte of the file must be either read into rows and lines or held as the partial last line.
// BytesRead + PartialBytes therefore equals the file size.
void Check(const TCase& Case, const TLoadOptions& Options) {
    SCOPED_TRACE(std::string(Case.Name) + ", " + std::to_string(Options.Threads) + " threads, " +
                 std::to_string(Options.ChunkBytes) + "-byte pieces");
    const auto File = Read(Case.Bytes, Options);
    const TLogSummary Summary = File->Summary();
    EXPECT_EQ(Summary.Form, Case.Form);
    EXPECT_EQ(Summary.Rows, Case.Rows);
    EXPECT_EQ(Summary.FirstTime, Case.FirstTime);
    EXPECT_EQ(Summary.LastTime, Case.LastTime);
    EXPECT_EQ(Summary.Step, Case.Step);
    EXPECT_EQ(Summary.PartialBytes, Case.PartialBytes);
    EXPECT_EQ(Summary.BytesRead + Summary.PartialBytes, Case.Bytes.size());

    const std::vector<TBreak> Breaks = File->Breaks();
    ASSERT_EQ(Breaks.size(), Case.Breaks.size());
    for (size_t I = 0; I < Breaks.size(); ++I) {
        EXPECT_EQ(Breaks[I].Kind, Case.Breaks[I].Kind) << I;
        EXPECT_EQ(Breaks[I].Row, Case.Breaks[I].Row) << I;
        EXPECT_EQ(Breaks[I].Line, Case.Breaks[I].Line) << I;
        EXPECT_EQ(Breaks[I].MissingScans, Case.Breaks[I].Missing) << I;
    }
    EXPECT_EQ(Summary.BadLines, Case.BadLines.size());
    const std::vector<TBadLine> Bad = File->FirstBadLines();
    // Only the first KeptBadLines bad lines are kept, while Summary.BadLines counts them all.
    ASSERT_EQ(Bad.size(), std::min(Case.BadLines.size(), TLogData::KeptBadLines));
    for (size_t I = 0; I < Bad.size(); ++I) {
        EXPECT_EQ(Bad[I].Line, Case.BadLines[I].first) << I;
        EXPECT_EQ(Bad[I].Fault, Case.BadLines[I].second) << I;
    }
}

// The three settings must give the same answers. Pieces of 16 bytes are shorter than the 22-byte
// header, so lines span several pieces.
TEST(LogFile, SmallLogsGiveTheirKnownAnswers) {
    for (const TCase& Case : Cases()) {
        Check(Case, Options(1, 1 << 20));
        Check(Case, Options(3, 4096));
        Check(Case, Options(2, 16));
    }
}

// Both decimal forms must give back each value exactly, including 5e-5, 1.5e20, NaN and negative
// infinity.
TEST(LogFile, ValuesOfBothFormsReadAsWritten) {
    for (const char Decimal : {'.', ','}) {
        const auto File =
            Read(Log({{64, 1.25, -0.5}, {96, 5e-5, 1.5e20}, {128, NAN, -INFINITY}}, Decimal));
        ASSERT_EQ(File->Rows(), 3u);
        EXPECT_EQ(File->RowAt(0).Time, 64);
        EXPECT_EQ(File->RowAt(0).Volts[0], 1.25);
        EXPECT_EQ(File->RowAt(0).Volts[1], -0.5);
        EXPECT_EQ(File->RowAt(1).Volts[0], 5e-5);
        EXPECT_EQ(File->RowAt(1).Volts[1], 1.5e20);
        EXPECT_TRUE(std::isnan(File->RowAt(2).Volts[0]));
        EXPECT_EQ(File->RowAt(2).Volts[1], -INFINITY);
    }
}

struct TRefusedCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
};

TEST(LogFile, AnythingButALogIsRefusedWithWhatWasExpected) {
    const TRefusedCase Cases[] = {
        {"empty", "", "test.csv is empty: a log begins with the line \"µs\",\"A/D 0\",\"A/D 1\""},
        {"binary junk",
         std::string("\x7F"
                     "ELF\0\0\0\x01\n",
                     9),
         "test.csv is not a log of this program: its first line should be \"µs\",\"A/D 0\""},
        {"another CSV", "time,a,b\r\n1,2,3\r\n", "test.csv is not a log of this program"},
        {"a header cut short", "\"\xB5s\",\"A/D", "test.csv is not a log of this program"},
        {"a header without its line end", Header.substr(0, Header.size() - 2),
         "test.csv holds a log's header line without its line end, and nothing else"},
        {"a header without its LF", Header.substr(0, Header.size() - 1),
         "test.csv holds a log's header line without its line end"},
        {"a line of 4 KiB without a line end", std::string(5000, '"'),
         "test.csv is not a log of this program"},
    };
    // A read that returns is a failure. Only ELogFormatError is caught, so any other exception
    // fails the test as uncaught.
    for (const TRefusedCase& Case : Cases) {
        try {
            Read(Case.Bytes);
            ADD_FAILURE() << Case.Name << " was read";
        } catch (const ELogFormatError& Error) {
            EXPECT_NE(Error.Message().find(Case.Message), std::string::npos)
                << Case.Name << ": " << Error.Message();
        }
    }
}

TEST(LogFile, AFileThatCannotBeOpenedIsNamed) {
    try {
        TLogFile File("/nonexistent/folder/Log.csv");
        ADD_FAILURE() << "opened";
    } catch (const ELogReadError& Error) {
        // The message names the path and the system's reason, and SystemError keeps the errno.
        EXPECT_EQ(Error.Message(),
                  "Cannot open /nonexistent/folder/Log.csv: No such file or directory");
        EXPECT_EQ(Error.SystemError(), ENOENT);
    }
}

// A big log with every kind of break and bad line, read in many small pieces on three threads and
// in one piece on one: the same rows, values, breaks and bad lines.
TEST(LogFile, PiecesJoinedInOrderGiveWhatOneReadGives) {
    std::string Text = CsvHeader('.');
    // The clock starts 4967296 µs below 2^32, so the uint32 time wraps after about 4967 rows of
    // 1000 µs.
    uint32_t Time = 4290000000u;
    for (uint32_t I = 0; I < 60000; ++I) {
        // Every 9973rd row jumps 5000 µs, a gap. Every 12007th row goes 3000 µs back, through
        // uint32 arithmetic. Row 0 is a multiple of both and takes the 5000.
        Time += I % 9973 == 0 ? 5000 : I % 12007 == 0 ? -3000 : 1000;
        AppendCsvRow(Text, Time, std::sin(I * 0.01) * 5, I * 0.001, '.');
        // Junk follows rows 0, 7919 and so on up to 55433: 8 bad lines.
        if (I % 7919 == 0)
            Text += "junk\r\n";
    }
    const auto One = Read(Text, Options(1, 1 << 24));
    const auto Many = Read(Text, Options(3, 4096));
    ASSERT_EQ(One->Rows(), 60000u);
    ASSERT_EQ(Many->Rows(), One->Rows());
    EXPECT_EQ(Many->Points({0, 60000}).size(), 60000u);
    const auto A = One->Points({0, 60000});
    const auto B = Many->Points({0, 60000});
    for (size_t I = 0; I < A.size(); ++I) {
        ASSERT_EQ(A[I].Time, B[I].Time) << I;
        ASSERT_EQ(A[I].Volts[0], B[I].Volts[0]) << I;
        ASSERT_EQ(A[I].Volts[1], B[I].Volts[1]) << I;
    }
    const auto BreaksA = One->Breaks();
    const auto BreaksB = Many->Breaks();
    ASSERT_EQ(BreaksA.size(), BreaksB.size());
    // Gaps at 6 rows (9973 to 59838), 4 backward steps (12007 to 48028) and the wrap make at least
    // 11 breaks.
    EXPECT_GT(BreaksA.size(), 10u);
    for (size_t I = 0; I < BreaksA.size(); ++I) {
        EXPECT_EQ(BreaksA[I].Row, BreaksB[I].Row);
        EXPECT_EQ(BreaksA[I].Line, BreaksB[I].Line);
        EXPECT_EQ(BreaksA[I].Kind, BreaksB[I].Kind);
    }
    EXPECT_EQ(One->Summary().BadLines, 8u);
    EXPECT_EQ(Many->Summary().BadLines, 8u);
    ASSERT_EQ(One->FirstBadLines().size(), Many->FirstBadLines().size());
    for (size_t I = 0; I < One->FirstBadLines().size(); ++I)
        EXPECT_EQ(One->FirstBadLines()[I].Line, Many->FirstBadLines()[I].Line);
    // The first junk line follows row 0, the header being line 1.
    EXPECT_EQ(One->FirstBadLines()[0].Line, 3u);
}

// A file that a writer cuts short while it is being read: after CutAfter reads it holds only
// its first KeepBytes bytes.
class TShrinkingSource : public TByteSource {
  public:
    TShrinkingSource(std::string Bytes, int CutAfter, size_t KeepBytes)
        : FBytes(std::move(Bytes)), FCutAfter(CutAfter), FKeep(KeepBytes) {}
    const std::string& Name() const override { return FName; }
    bool Seekable() const override { return true; }
    // Reports the current length, so after the cut it gives the smaller size.
    int Size(uint64_t& Bytes) const override {
        Bytes = FBytes.size();
        return 0;
    }
    // Each ReadAt counts as a read. The first read past CutAfter cuts the bytes to KeepBytes, and
    // later reads find them already cut. The members are mutable because ReadAt is const.
    int ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const override {
        if (++FReads > FCutAfter && FBytes.size() > FKeep)
            FBytes.resize(FKeep);
        // An offset at or past the end gives 0 bytes, not an error.
        Got = Offset < FBytes.size() ? std::min<size_t>(Count, FBytes.size() - Offset) : 0;
        if (Got > 0)
            FBytes.copy(Buffer, Got, Offset);
        return 0;
    }
    // Sequential reads fail with ESPIPE. Since Seekable is true, only ReadAt is expected to be
    // used.
    int Read(char*, size_t, size_t&) override { return ESPIPE; }

  private:
    std::string FName = "cut.csv";
    mutable std::string FBytes;
    mutable int FReads = 0;
    int FCutAfter;
    size_t FKeep;
};

TEST(LogFile, AFileCutShortWhileItIsReadIsSaidToBe) {
    const std::string Text = Log(Steady(0, 1000, 2000));
    const std::string Half = std::to_string(Text.size() / 2);
    struct TCut {
        const char* Name;
        std::string Bytes;
        int CutAfter;        // reads, the header's and the check of the file's end included
        size_t Keep;         // bytes left
        std::string Message; // empty: read without an error
    } const Cuts[] = {
        // The first piece is read, then the file holds half of it.
        {"to half before the reader got there", Text, 3, Text.size() / 2,
         "cut.csv was cut short to " + Half + " bytes while it was read: it held " +
             std::to_string(Text.size()) + " bytes when the read began"},
        {"below what was read", Text, 4, 100,
         "cut.csv was cut short to 100 bytes while it was read: it held " +
             std::to_string(Text.size()) + " bytes when the read began, and 8"},
        // A writer taking back a line it had not finished: what was read stands.
        {"its unfinished last line taken back", Text + "2000000,1.5", 2, Text.size(), ""},
    };
    for (const TCut& Cut : Cuts) {
        SCOPED_TRACE(Cut.Name);
        // One thread with 4096-byte pieces, so the reads and the cut follow a fixed order.
        TLogFile File(std::make_unique<TShrinkingSource>(Cut.Bytes, Cut.CutAfter, Cut.Keep),
                      Options(1, 4096));
        if (Cut.Message.empty()) {
            File.Load();
            // Only the unfinished "2000000,1.5" was removed, so all 2000 rows stand and no partial
            // bytes remain.
            EXPECT_EQ(File.Rows(), 2000u);
            EXPECT_EQ(File.Summary().PartialBytes, 0u);
            continue;
        }
        try {
            File.Load();
            ADD_FAILURE() << "no error; " << File.Rows() << " rows, " << File.Summary().PartialBytes
                          << " partial bytes";
        } catch (const ELogReadError& Error) {
            EXPECT_NE(Error.Message().find(Cut.Message), std::string::npos) << Error.Message();
        }
        // What was read stays.
        EXPECT_GT(File.Rows(), 0u);
        EXPECT_LT(File.Rows(), 2000u);
    }
}

// A line of megabytes gives no row until its end; the progress goes on through it all the same.
TEST(LogFile, ProgressGoesOnThroughALongLine) {
    // An 8 MiB line sits between two good rows.
    const std::string Bytes = Header + "0,1,1\r\n" + std::string(8 << 20, 'x') + "\r\n1000,1,1\r\n";
    for (const unsigned Threads : {1u, 2u}) {
        std::vector<uint64_t> Done;
        TLoadOptions Load = Options(Threads, 64 << 10);
        Load.OnProgress = [&Done](const TLoadProgress& Now) { Done.push_back(Now.BytesDone); };
        const auto File = Read(Bytes, Load);
        EXPECT_EQ(File->Rows(), 2u);
        // Reports from within the long line, rising, and the whole file at the end.
        size_t Within = 0;
        for (size_t I = 0; I < Done.size(); ++I) {
            // Counts the reports that fall inside the long line, more than 16 bytes from the
            // header's end and from the file's end.
            Within += Done[I] > Header.size() + 16 && Done[I] < Bytes.size() - 16 ? 1 : 0;
            if (I > 0) {
                EXPECT_GE(Done[I], Done[I - 1]);
            }
        }
        EXPECT_GT(Within, 10u) << Threads << " threads";
        // The last progress covers the whole file.
        EXPECT_EQ(File->Progress().BytesDone, Bytes.size());
    }
}

} // namespace
