/*
 * Reads a log through a byte source and answers queries about its rows. The constructor checks the
 * header line. Load then parses every whole line after the last joined offset, in chunks on
 * several threads, and appends each chunk to the row data under the exclusive data lock. The query
 * methods answer from those rows under a shared lock. Load, RowBytes and CopyBytes take the read
 * mutex in turn. Between loads the engine keeps the consumed offset and the bytes just before it,
 * so the next Load can tell a shrunk or replaced file. LocateRow maps a row number back to file
 * bytes by walking lines from a checkpoint with the same row parser.
 */
#include "logfile/LogFile.h"

#include "core/Exceptions.h"
#include "core/WideArithmetic.h"
#include "logfile/LineReader.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace {

// Enough of a file's end to tell it from another file that has grown to the same size.
constexpr size_t TailBytes = 64;
// What is read at a time when looking for a row's bytes or copying them.
constexpr size_t WalkBlock = size_t{64} << 10;
constexpr size_t CopyBlock = size_t{1} << 20;

// A nonzero request is used as it is; otherwise one thread per hardware thread, and 1 when the
// standard library reports 0 (unknown).
unsigned ThreadsFor(unsigned Asked) {
    if (Asked != 0)
        return Asked;
    const unsigned Cores = std::thread::hardware_concurrency();
    return Cores == 0 ? 1 : Cores;
}

// Keeps the factor bits in 1..8, so a pyramid entry sums 2 to 256 entries of the level below: 0
// becomes 1 and 12 becomes 8.
unsigned FactorBitsFor(unsigned Asked) {
    return std::clamp(Asked, 1u, 8u);
}

// Throws on a failed open, with the system code carried in the exception, so the delegating
// constructor never runs over a source that did not open.
std::unique_ptr<TByteSource> OpenFile(const std::string& FileName) {
    auto Source = std::make_unique<TFileSource>(FileName);
    if (const int Code = Source->OpenError())
        throw ELogReadError("Cannot open " + Source->Name() + ": " + SystemErrorText(Code), Code);
    return Source;
}

// The lines of a file from an offset on, as they are, up to a limit that is a line end.
class TLineWalker {
  public:
    // Offset must be the start of a line and End a line end no later than the joined end;
    // otherwise ReadMore throws once it passes End inside an unfinished line.
    TLineWalker(const TByteSource& Source, uint64_t Offset, uint64_t End)
        : FSource(Source), FOffset(Offset), FEnd(End) {}

    // The next line: where it starts, where the next one starts, its bytes without the LF (empty
    // for a line too long to be a row, which TooLong then says). False at the end.
    bool Next(uint64_t& Start, uint64_t& After, std::string_view& Line, bool& TooLong) {
        // Each pass either returns a line or grows the buffer. FAt indexes FBuffer, so FOffset +
        // FAt is always the file offset of the next line not yet returned.
        for (;;) {
            if (FOffset + FAt >= FEnd)
                return false;
            const char* Data = FBuffer.data();
            const void* Feed = std::memchr(Data + FAt, '\n', FBuffer.size() - FAt);
            if (Feed) {
                const size_t Length =
                    static_cast<size_t>(static_cast<const char*>(Feed) - Data) - FAt;
                Start = FOffset + FAt;
                After = Start + Length + 1;
                // Length counts a CR before the LF, matching ParseRow's own length check. Example:
                // a 10-byte line gives After = Start + 11, and FAt moves 11 bytes on.
                TooLong = Length > MaxLineBytes;
                Line = TooLong ? std::string_view() : std::string_view(Data + FAt, Length);
                FAt += Length + 1;
                return true;
            }
            // Past MaxLineBytes without a LF the line cannot be a row, so its buffered bytes are
            // dropped block by block instead of letting the buffer grow; only where its LF lies
            // matters.
            if (FBuffer.size() - FAt > MaxLineBytes) {
                // Too long to be a row: only its end is wanted.
                Start = FOffset + FAt;
                for (;;) {
                    // Advancing FOffset by the whole buffer before clearing it keeps FOffset the
                    // file offset of FBuffer[0].
                    FOffset += FBuffer.size();
                    FBuffer.clear();
                    FAt = 0;
                    ReadMore();
                    if ((Feed = std::memchr(FBuffer.data(), '\n', FBuffer.size())))
                        break;
                }
                const size_t Rest =
                    static_cast<size_t>(static_cast<const char*>(Feed) - FBuffer.data()) + 1;
                // After is one past the LF, and FAt is left just past it in the new buffer, so the
                // next call resumes there.
                After = FOffset + Rest;
                FAt = Rest;
                TooLong = true;
                Line = {};
                return true;
            }
            // Drops the lines already returned before reading more, so the buffer holds at most
            // one unfinished line plus one block.
            FBuffer.erase(0, FAt);
            FOffset += FAt;
            FAt = 0;
            ReadMore();
        }
    }

  private:
    // Appends the next block; the limit is a line end, so there always is one while a line is
    // unfinished.
    void ReadMore() {
        const uint64_t From = FOffset + FBuffer.size();
        // Reaching End while a line is still open means the bytes are not the ones the limit was
        // measured on.
        if (From >= FEnd)
            throw ELogReadError("Cannot read " + FSource.Name() +
                                ": its rows are no longer where they were read");
        // Never reads past End, so bytes appended after the last join stay out of the walk.
        const size_t Want = static_cast<size_t>(std::min<uint64_t>(WalkBlock, FEnd - From));
        const size_t Had = FBuffer.size();
        FBuffer.resize(Had + Want);
        size_t Got = 0;
        if (const int Code = FSource.ReadAt(From, FBuffer.data() + Had, Want, Got))
            throw ELogReadError("Cannot read " + FSource.Name() + ": " + SystemErrorText(Code),
                                Code);
        // A short read is accepted as long as it brings something; zero bytes means the file ended
        // before End.
        FBuffer.resize(Had + Got);
        if (Got == 0)
            throw ELogReadError("Cannot read " + FSource.Name() +
                                ": it was cut short while it was read");
    }

    const TByteSource& FSource;
    uint64_t FOffset; // of FBuffer[0]
    // Exclusive limit of the walk, in file offsets.
    uint64_t FEnd;
    std::string FBuffer;
    // Offset within FBuffer of the next line's first byte.
    size_t FAt = 0;
};

} // namespace

TLogFile::TLogFile(const std::string& FileName, TLoadOptions Options)
    : TLogFile(OpenFile(FileName), std::move(Options)) {}

TLogFile::TLogFile(std::unique_ptr<TByteSource> Source, TLoadOptions Options)
    : FSource(std::move(Source)), FOptions(std::move(Options)),
      FData(FactorBitsFor(FOptions.PyramidFactorBits)) {
    // A source handed in directly may have failed to open; OpenFile covers only the constructor
    // that takes a file name.
    if (const auto* File = dynamic_cast<const TFileSource*>(FSource.get()))
        if (const int Code = File->OpenError())
            throw ELogReadError("Cannot open " + Name() + ": " + SystemErrorText(Code), Code);
    // Resolved once here, so every Load passes a concrete thread count on.
    FOptions.Threads = ThreadsFor(FOptions.Threads);
    // A chunk's offsets are 32-bit; pieces of a few bytes are for tests.
    FOptions.ChunkBytes = std::clamp<size_t>(FOptions.ChunkBytes, 16, size_t{256} << 20);
    // Runs last, once the options are settled; if it throws, no TLogFile exists.
    ReadHeader();
}

TLogFile::~TLogFile() = default;

void TLogFile::FailRead(int Code) const {
    throw ELogReadError("Cannot read " + Name() + ": " + SystemErrorText(Code), Code);
}

void TLogFile::ReadHeader() {
    std::string Bytes;
    size_t Feed = std::string::npos;
    if (FSource->Seekable()) {
        // One byte more than MaxLineBytes lets a header of the longest allowed length be found
        // together with its LF.
        Bytes.resize(MaxLineBytes + 1);
        size_t Got = 0;
        if (const int Code = FSource->ReadAt(0, Bytes.data(), Bytes.size(), Got))
            FailRead(Code);
        Bytes.resize(Got);
        Feed = Bytes.find('\n');
    } else {
        // A stream: read until the header's LF; what follows it is kept for Load.
        char Block[4096];
        // Stops at a LF, at the end of the stream (Got == 0), or once more than MaxLineBytes are
        // held without one; in the last two cases Feed stays npos.
        while ((Feed = Bytes.find('\n')) == std::string::npos && Bytes.size() <= MaxLineBytes) {
            size_t Got = 0;
            if (const int Code = FSource->Read(Block, sizeof Block, Got))
                FailRead(Code);
            if (Got == 0)
                break;
            Bytes.append(Block, Got);
        }
    }
    if (Bytes.empty())
        throw ELogFormatError(Name() + " is empty: a log begins with the line " +
                              ExpectedHeaderText());
    std::optional<TLogForm> Form;
    if (Feed != std::string::npos)
        Form = RecogniseHeader(std::string_view(Bytes).substr(0, Feed));
    else if (RecogniseHeader(Bytes))
        throw ELogFormatError(Name() + " holds a log's header line without its line end, and " +
                              "nothing else: a log whose first line was cut short, or is still " +
                              "being written");
    // When this passes, Feed is a real position, because a header without its LF has already
    // thrown or left Form empty.
    if (!Form)
        throw ELogFormatError(Name() + " is not a log of this program: its first line should be " +
                              ExpectedHeaderText());
    FForm = *Form;
    FHeader = Bytes.substr(0, Feed + 1);
    // A stream cannot be read again, so the bytes that came after the header are handed to the
    // first Load; a seekable source is reread from FConsumed instead.
    if (!FSource->Seekable())
        FLead = Bytes.substr(Feed + 1);
    // Every offset starts just past the header line, so the first Load begins there.
    FConsumed = FJoinedEnd = FReadEnd = FHeader.size();
    FBytesDone = FHeader.size();
    // Keeps at most the last TailBytes of the header as the first tail.
    FTail = FHeader.size() > TailBytes ? FHeader.substr(FHeader.size() - TailBytes) : FHeader;
}

// First rejects a size below what was consumed. It then rereads the tail's length of bytes ending
// at FConsumed: with FConsumed 1000 and a 64-byte tail, it reads bytes 936..999 and throws if they
// differ or come short. It is called only for seekable sources.
void TLogFile::CheckUnchanged(uint64_t Size) {
    if (Size < FConsumed)
        throw ELogReadError(Name() + " was cut short to " + std::to_string(Size) +
                            " bytes while open, after " + std::to_string(FConsumed) +
                            " bytes had been read");
    std::string Now(FTail.size(), '\0');
    size_t Got = 0;
    if (const int Code = FSource->ReadAt(FConsumed - FTail.size(), Now.data(), Now.size(), Got))
        FailRead(Code);
    if (Got != Now.size() || Now != FTail)
        throw ELogReadError(Name() + " was replaced while open: the bytes read before are no " +
                            "longer there");
}

void TLogFile::RememberTail() {
    if (!FSource->Seekable())
        return;
    // Shorter than TailBytes only while FConsumed itself is smaller, i.e. within a short header.
    const size_t Length = static_cast<size_t>(std::min<uint64_t>(TailBytes, FConsumed));
    std::string Tail(Length, '\0');
    size_t Got = 0;
    if (const int Code = FSource->ReadAt(FConsumed - Length, Tail.data(), Length, Got))
        FailRead(Code);
    // Keeps only what was actually read.
    Tail.resize(Got);
    FTail = std::move(Tail);
}

TReadOutcome TLogFile::Load() {
    // Serialises Load with RowBytes and CopyBytes; queries only take the data lock.
    std::lock_guard Reading(FReadMutex);
    TReadOutcome Outcome;
    // A stream that has been read to its end yields nothing more.
    if (!FSource->Seekable() && FStreamEnded)
        return Outcome;

    TLinePlan Plan;
    Plan.Form = FForm;
    Plan.Offset = FConsumed;
    Plan.ChunkBytes = FOptions.ChunkBytes;
    Plan.Threads = FOptions.Threads;
    Plan.Cancel = &FCancel;
    // PrepareBlocks here is paired with ReleaseBlocks after ReadLines, on both the normal and the
    // error path.
    Plan.AfterParse = [this] { FData.PrepareBlocks(); };
    Plan.OnRead = [this](uint64_t Position) {
        // Progress only moves forward; Join may already have pushed FBytesDone past a reported
        // position.
        if (Position <= FBytesDone)
            return;
        FBytesDone = Position;
        if (FOptions.OnProgress)
            FOptions.OnProgress(Progress());
    };
    if (FSource->Seekable()) {
        uint64_t Size = 0;
        if (const int Code = FSource->Size(Size))
            FailRead(Code);
        // Checked before parsing, so a replaced file throws before anything new is joined.
        CheckUnchanged(Size);
        // Limit is the size at this moment; bytes appended during the read wait for the next call.
        Plan.Limit = Size;
        FBytesTotal = Size;
    } else {
        Plan.Lead = std::move(FLead);
        // Cleared explicitly, because a moved-from string is left in an unspecified state.
        FLead.clear();
        FBytesTotal = 0;
    }

    const uint64_t RowsBefore = FData.Rows();
    // Called for each parsed chunk, in file order. The exclusive lock covers only the append and
    // the two ends, so queries see whole chunks only.
    const auto Join = [&](const TParsedChunk& Chunk) {
        const uint64_t End = Chunk.Offset + Chunk.Bytes;
        {
            std::unique_lock Writing(FDataMutex);
            FData.Append(Chunk);
            FJoinedEnd = End;
            FReadEnd = std::max(FReadEnd, End);
        }
        // Kept up to date piece by piece, so that an error later leaves no piece joined twice.
        FConsumed = End;
        FBytesDone = std::max(FBytesDone.load(), End);
        FRowsDone = FData.Rows();
        if (FOptions.OnProgress)
            FOptions.OnProgress(Progress());
    };
    TLinesRead Read;
    try {
        Read = ReadLines(*FSource, Plan, Join);
    } catch (...) {
        // What was joined stays; the next read must know the end it now stands on.
        FData.ReleaseBlocks();
        // A failure to reread the tail is swallowed so that the original exception is the one
        // rethrown.
        try {
            RememberTail();
        } catch (...) {
        }
        throw;
    }
    FData.ReleaseBlocks();
    // The read ended before the size the file had when it began: it was cut short meanwhile.
    // Less than a line's worth gone, and nothing that was joined: a writer took back a line it
    // had not finished (and what was read of it is gone). Anything more is said.
    uint64_t Shrunk = UINT64_MAX;
    // Size is asked only when a read that was not cancelled stopped before Limit. On success
    // Shrunk holds the current size; if the size cannot be had, the read's end stands in for it.
    if (FSource->Seekable() && !Read.Cancelled && Read.End < Plan.Limit &&
        FSource->Size(Shrunk) != 0)
        Shrunk = Read.End;
    {
        std::unique_lock Writing(FDataMutex);
        // The bytes read count only up to the current size and never below the end of the last
        // joined line.
        FReadEnd = std::max(std::min(Read.End, Shrunk), FConsumed);
    }
    FBytesDone = std::max(std::min(Read.End, Shrunk), FConsumed);
    // Throws when joined bytes are gone, or when more than MaxLineBytes + 2 bytes (one unfinished
    // line with its CR LF) vanished below the starting size. A smaller loss past FConsumed passes
    // quietly.
    if (Shrunk < FConsumed || (Shrunk < Plan.Limit && Plan.Limit - Shrunk > MaxLineBytes + 2)) {
        // Reset before throwing, so the next Load does not stop at once.
        FCancel = false;
        try {
            RememberTail();
        } catch (...) {
        }
        std::string Message = Name() + " was cut short to " + std::to_string(Shrunk) +
                              " bytes while it was read: it held " + std::to_string(Plan.Limit) +
                              " bytes when the read began";
        if (Shrunk < FConsumed)
            Message += ", and " + std::to_string(FConsumed) + " had been read";
        throw ELogReadError(Message);
    }
    // A stream cannot be read again: what its last block held is gone with it.
    FStreamEnded = !FSource->Seekable();
    // Saves the bytes before the new FConsumed for the next CheckUnchanged.
    RememberTail();
    // A Cancel during this load ends here; one made between loads stays set and stops the next
    // load early.
    FCancel = false;
    Outcome.NewRows = FData.Rows() - RowsBefore;
    Outcome.Cancelled = Read.Cancelled;
    return Outcome;
}

void TLogFile::Cancel() noexcept {
    FCancel = true;
}

TLoadProgress TLogFile::Progress() const noexcept {
    // Three separate atomic loads, so the values may come from slightly different moments.
    return {FBytesDone.load(), FBytesTotal.load(), FRowsDone.load()};
}

TLogSummary TLogFile::Summary() const {
    std::shared_lock Reading(FDataMutex);
    TLogSummary Summary;
    Summary.Form = FForm;
    Summary.Rows = FData.Rows();
    Summary.Lines = FData.Lines();
    // The time of the first and last row is read only when rows exist; the summary's times stay 0
    // otherwise.
    if (Summary.Rows > 0) {
        Summary.FirstTime = FData.TimeAt(0);
        Summary.LastTime = FData.TimeAt(Summary.Rows - 1);
    }
    Summary.Step = FData.TimeLine().Step();
    Summary.Segments = FData.TimeLine().Segments().size();
    Summary.BadLines = FData.BadLineCount();
    Summary.BytesRead = FJoinedEnd;
    // Bytes read past the last whole line: a last line still without its LF.
    Summary.PartialBytes = FReadEnd - FJoinedEnd;
    Summary.StoresDouble[0] = FData.StoresDouble(0);
    Summary.StoresDouble[1] = FData.StoresDouble(1);
    return Summary;
}

uint64_t TLogFile::Rows() const {
    std::shared_lock Reading(FDataMutex);
    return FData.Rows();
}

std::vector<TBreak> TLogFile::Breaks() const {
    std::shared_lock Reading(FDataMutex);
    return FData.TimeLine().Breaks();
}

std::vector<TTimeSegment> TLogFile::Segments() const {
    std::shared_lock Reading(FDataMutex);
    return FData.TimeLine().Segments();
}

std::vector<TTimeSegment> TLogFile::SegmentsIn(int64_t From, int64_t To, size_t Limit) const {
    std::shared_lock Reading(FDataMutex);
    const std::vector<TTimeSegment>& All = FData.TimeLine().Segments();
    // Finds the first segment starting at or after From. If that is the first segment it is
    // skipped, since only later segments are wanted. With starts 0, 100, 200 and From 0, the
    // result begins at 100.
    auto At = std::lower_bound(
        All.begin(), All.end(), From,
        [](const TTimeSegment& Segment, int64_t Value) { return Segment.Start < Value; });
    if (At == All.begin() && At != All.end())
        ++At;
    std::vector<TTimeSegment> Out;
    // Stops at the first segment starting at or after To, or once Limit segments are collected.
    for (; At != All.end() && At->Start < To && Out.size() < Limit; ++At)
        Out.push_back(*At);
    return Out;
}

uint32_t TLogFile::StampAt(int64_t Time) const {
    std::shared_lock Reading(FDataMutex);
    return ::StampAt(FData.TimeLine().Segments(), Time);
}

std::optional<int64_t> TLogFile::TimeOfStamp(uint32_t Stamp, int64_t End) const {
    std::shared_lock Reading(FDataMutex);
    return FData.TimeLine().TimeOfStamp(Stamp, End);
}

std::vector<TBadLine> TLogFile::FirstBadLines() const {
    std::shared_lock Reading(FDataMutex);
    return FData.FirstBadLines();
}

TPoint TLogFile::RowAt(uint64_t Row) const {
    std::shared_lock Reading(FDataMutex);
    return {FData.TimeAt(Row), {FData.ValueAt(0, Row), FData.ValueAt(1, Row)}};
}

TRowRange TLogFile::RowsIn(int64_t From, int64_t To) const {
    std::shared_lock Reading(FDataMutex);
    const uint64_t First = FData.LowerBound(From);
    // Times never go down, so the rows in [From, To) lie between the two lower bounds. When To <=
    // From the range is empty at First.
    return {First, To > From ? FData.LowerBound(To) : First};
}

TSpanStats TLogFile::Stats(TRowRange Rows) const {
    std::shared_lock Reading(FDataMutex);
    TSpanStats Stats;
    // Clamps to the rows held: with 40 rows, {5, 100} becomes {5, 40} and {50, 100} becomes {40,
    // 40}.
    Rows.Last = std::min(Rows.Last, FData.Rows());
    Rows.First = std::min(Rows.First, Rows.Last);
    Stats.Rows = Rows;
    if (Rows.Count() > 0) {
        Stats.FirstTime = FData.TimeAt(Rows.First);
        Stats.LastTime = FData.TimeAt(Rows.Last - 1);
    }
    for (int C = 0; C < 2; ++C)
        Stats.Channels[C] = FData.StatsOf(C, Rows.First, Rows.Last);
    return Stats;
}

std::vector<TColumn> TLogFile::Envelope(int Channel, int64_t From, int64_t To,
                                        size_t Columns) const {
    std::vector<TColumn> Out(Columns);
    std::shared_lock Reading(FDataMutex);
    // The vector is sized before the lock is taken; zero columns returns it empty.
    if (Columns == 0)
        return Out;
    // To - From fits 64 bits unsigned; From plus a part of it is at most To.
    const uint64_t Span = To > From ? static_cast<uint64_t>(To) - static_cast<uint64_t>(From) : 0;
    uint64_t Start = FData.LowerBound(From);
    for (size_t C = 0; C < Columns; ++C) {
        // Edge is From + floor(Span * (C + 1) / Columns); MulDivFloor keeps the product from
        // overflowing, and the last edge is exactly To. From 0, To 10 and 3 columns give edges 3,
        // 6 and 10.
        const int64_t Edge = static_cast<int64_t>(
            static_cast<uint64_t>(From) + MulDivFloor(Span, uint64_t(C + 1), uint64_t(Columns)));
        // The max keeps End at or after Start, so no column's rows run backwards.
        const uint64_t End = std::max(Start, FData.LowerBound(Edge));
        TColumn& Column = Out[C];
        Column.Rows = {Start, End};
        const TExtremes Extremes = FData.ExtremesOf(Channel, Start, End);
        // Extremes with Min above Max mean the column holds no finite value.
        const bool Any = Extremes.Min <= Extremes.Max;
        Column.Min = Any ? Extremes.Min : std::numeric_limits<double>::quiet_NaN();
        Column.Max = Any ? Extremes.Max : std::numeric_limits<double>::quiet_NaN();
        Column.PlusInfinite = Extremes.PlusInfinite;
        Column.MinusInfinite = Extremes.MinusInfinite;
        // Each column starts where the one before ended, so the columns cover the rows without
        // gaps or overlap.
        Start = End;
    }
    return Out;
}

std::vector<TPoint> TLogFile::Points(TRowRange Rows, size_t Limit) const {
    std::shared_lock Reading(FDataMutex);
    std::vector<TPoint> Out;
    uint64_t Last = std::min(Rows.Last, FData.Rows());
    // The range is checked as non-empty before subtracting, so the count cannot wrap. Last is then
    // cut to at most Limit rows after First.
    if (Last > Rows.First && Last - Rows.First > Limit)
        Last = Rows.First + Limit;
    if (Last > Rows.First)
        Out.reserve(static_cast<size_t>(Last - Rows.First));
    for (uint64_t Row = Rows.First; Row < Last; ++Row)
        Out.push_back({FData.TimeAt(Row), {FData.ValueAt(0, Row), FData.ValueAt(1, Row)}});
    return Out;
}

TByteRange TLogFile::LocateRow(uint64_t Row) {
    uint64_t Counted = 0;
    uint64_t Offset;
    uint64_t End;
    {
        std::shared_lock Reading(FDataMutex);
        // The checkpoint is the offset of a line start, with Counted set to the rows before it.
        // FJoinedEnd is copied under the lock and the walk runs without it. The caller's read
        // mutex keeps a Load from moving the joined end meanwhile.
        Offset = FData.CheckpointAtOrBefore(Row, Counted);
        End = FJoinedEnd;
    }
    // From the checkpoint, the rows are told from the bad lines exactly as when they were read.
    TLineWalker Walker(*FSource, Offset, End);
    uint64_t Start = 0;
    uint64_t After = 0;
    std::string_view Line;
    bool TooLong = false;
    TRowValues Values;
    while (Walker.Next(Start, After, Line, TooLong)) {
        // Too-long and bad lines are skipped exactly as the load skipped them, so the count stays
        // aligned with the row numbers.
        if (TooLong ||
            ParseRow(Line.data(), Line.data() + Line.size(), FForm, Values) != TLineFault::None)
            continue;
        // Example: a checkpoint with Counted 1000 and Row 1002 returns the third good line after
        // the checkpoint.
        if (Counted++ == Row)
            return {Start, After};
    }
    throw ELogReadError("Cannot read " + Name() + ": its rows are no longer where they were read");
}

TByteRange TLogFile::RowBytes(TRowRange Rows) {
    std::lock_guard Reading(FReadMutex);
    if (!FSource->Seekable())
        throw ELogReadError("Cannot read " + Name() + " again: it is not a file");
    // The parameter shadows the method, hence this->; the call takes the shared data lock on its
    // own.
    const uint64_t Count = this->Rows();
    Rows.Last = std::min(Rows.Last, Count);
    if (Rows.First >= Rows.Last) {
        // An empty range sits at the start of row First when that row exists. Otherwise it sits at
        // FConsumed, just past the last joined line.
        const uint64_t At = Rows.First < Count ? LocateRow(Rows.First).First : FConsumed;
        return {At, At};
    }
    // Two walks, each from the checkpoint nearest its own row.
    return {LocateRow(Rows.First).First, LocateRow(Rows.Last - 1).Last};
}

void TLogFile::CopyBytes(TByteRange Range, const std::function<void(std::string_view)>& Sink) {
    std::lock_guard Reading(FReadMutex);
    // The buffer is at most CopyBlock bytes, and smaller when the range is.
    std::string Block(static_cast<size_t>(std::min<uint64_t>(CopyBlock, Range.Last - Range.First)),
                      '\0');
    for (uint64_t At = Range.First; At < Range.Last;) {
        const size_t Want = static_cast<size_t>(std::min<uint64_t>(Block.size(), Range.Last - At));
        size_t Got = 0;
        if (const int Code = FSource->ReadAt(At, Block.data(), Want, Got))
            FailRead(Code);
        // Zero bytes means the file ended before Range.Last.
        if (Got == 0)
            throw ELogReadError("Cannot read " + Name() + ": it was cut short while it was read");
        // The view points into the reused buffer, so it is only valid during the Sink call.
        Sink(std::string_view(Block.data(), Got));
        At += Got;
    }
}

size_t TLogFile::MemoryBytes() const {
    std::shared_lock Reading(FDataMutex);
    return FData.MemoryBytes();
}
