// The reader fed arbitrary bytes, as libFuzzer does (scripts/fuzz-log) and as the corpus test
// replays what it found: read whole, in small pieces on several threads, and as a log that grows
// in two steps, then asked everything a viewer or the command line asks. Nothing may crash, hang
// or disagree: the pieces must give what the whole read gives.

#include "logfile/ParserFuzz.h"

#include "core/Exceptions.h"
#include "logfile/LogFile.h"

#include <cstdlib>

namespace {

TLoadOptions Settings(unsigned Threads, size_t ChunkBytes) {
    TLoadOptions Options;
    Options.Threads = Threads;
    Options.ChunkBytes = ChunkBytes;
    Options.PyramidFactorBits = 2;
    return Options;
}

void Require(bool Condition) {
    if (!Condition)
        std::abort();
}

void Exercise(TLogFile& File) {
    const TLogSummary Summary = File.Summary();
    const uint64_t Rows = Summary.Rows;
    File.FirstBadLines();
    const TSpanStats All = File.Stats({0, Rows});
    Require(All.Rows.Count() == Rows);
    if (Rows == 0)
        return;
    const int64_t From = Summary.FirstTime;
    const int64_t To = Summary.LastTime + 1;
    // Times never go down: the whole time line holds every row, and each step backwards starts
    // one more segment.
    Require(To > From);
    const TRowRange Span = File.RowsIn(From, To);
    Require(Span.First == 0 && Span.Last == Rows);
    uint64_t Backwards = 0;
    for (const TBreak& Break : File.Breaks())
        Backwards += Break.Kind == TBreakKind::Backwards ? 1 : 0;
    Require(Summary.Segments == Backwards + 1);
    const std::vector<TColumn> Columns = File.Envelope(0, From - 5, To + 5, 13);
    Require(Columns.size() == 13);
    const TByteRange Bytes = File.RowBytes({Rows / 3, Rows});
    Require(Bytes.First <= Bytes.Last && Bytes.Last <= Summary.BytesRead);
    uint64_t Copied = 0;
    File.CopyBytes(Bytes, [&](std::string_view Block) { Copied += Block.size(); });
    Require(Copied == Bytes.Last - Bytes.First);
}

} // namespace

void FuzzLogReader(const uint8_t* Data, size_t Size) {
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    try {
        TLogFile Whole(std::make_unique<TMemorySource>("fuzz.csv", Bytes), Settings(1, 1 << 20));
        Whole.Load();
        Exercise(Whole);

        TLogFile Pieces(std::make_unique<TMemorySource>("fuzz.csv", Bytes), Settings(3, 64));
        Pieces.Load();
        Require(Pieces.Rows() == Whole.Rows());
        Require(Pieces.Summary().BadLines == Whole.Summary().BadLines);
        Require(Pieces.Breaks().size() == Whole.Breaks().size());

        // Grown in two steps: the first half, then the rest.
        auto Source = std::make_unique<TMemorySource>("fuzz.csv", Bytes.substr(0, Size / 2));
        TMemorySource& Growing = *Source;
        try {
            TLogFile Followed(std::move(Source), Settings(1, 16));
            Followed.Load();
            Growing.Append(Bytes.substr(Size / 2));
            Followed.Refresh();
            Require(Followed.Rows() == Whole.Rows());
            Exercise(Followed);
        } catch (const ELogFormatError&) {
            // The first half does not hold the whole header.
        }
    } catch (const ELogFormatError&) {
    } catch (const ELogReadError&) {
    }
}
