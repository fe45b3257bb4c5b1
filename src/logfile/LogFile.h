#pragma once

// The engine that reads a log back: TLogFile opens a log read-only (never in a writer's way),
// reads it on every core into times, voltages and a min/max pyramid, follows it as it grows
// (Refresh reads only what was appended) and answers what a viewer or a script asks of any span
// of time: which rows, their statistics, per-pixel-column envelopes, the raw points, the breaks
// in time and the bytes of the rows in the file.
//
// Times are on the log's time line (TimeLine.h): the device's µs time stamps unwrapped to 64 bits,
// the first row's time being its own time stamp and every later one reached from the one before
// it across the wrap at 2^32 µs; where the time stamp goes backwards, a new segment begins one
// usual step after the row before, so times never go down and every row is reached in file
// order. StampAt gives back the time stamp the file shows at a time.
//
// Threads: Load, Refresh and RowBytes/CopyBytes run on one thread at a time (a second caller
// waits). Every other member is safe from any thread at any time, also while a Load or Refresh
// runs on another: each answers from the rows joined so far, which grow a piece at a time (a
// quarter of a megabyte of the file), and never sees a piece half joined. Cancel and Progress never
// wait.

#include "logfile/ByteSource.h"
#include "logfile/LogData.h"
#include "logfile/LogFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

struct TLoadProgress {
    uint64_t BytesDone = 0;  // of the file, header included
    uint64_t BytesTotal = 0; // what the file held when the read began; 0 for a stream
    uint64_t Rows = 0;
};

struct TLoadOptions {
    // Parsing threads; 0: one per core.
    unsigned Threads = 0;
    // The piece of the file parsed at a time: a quarter of a megabyte keeps every core busy and
    // what is in flight small (scripts/measure-log).
    size_t ChunkBytes = size_t{256} << 10;
    // Each pyramid entry sums up 2^bits of the level below. 128 was measured best for a log of
    // ten million rows: a twentieth of the memory of 16, for statistics still in microseconds
    // and envelopes of 1,000 columns under a millisecond (README, "Reading logs back").
    unsigned PyramidFactorBits = 7;
    // Called on the reading thread after each piece is joined, while Load or Refresh runs.
    std::function<void(const TLoadProgress&)> OnProgress;
};

struct TReadOutcome {
    uint64_t NewRows = 0;
    bool Cancelled = false;
};

// Rows [First, Last), counted from 0.
struct TRowRange {
    uint64_t First = 0;
    uint64_t Last = 0;
    uint64_t Count() const { return Last - First; }
};

// Bytes [First, Last) of the file.
struct TByteRange {
    uint64_t First = 0;
    uint64_t Last = 0;
};

struct TLogSummary {
    TLogForm Form = TLogForm::Point;
    uint64_t Rows = 0;
    uint64_t Lines = 0;    // whole lines, the header included
    int64_t FirstTime = 0; // of the first and the last row; 0 without rows
    int64_t LastTime = 0;
    uint64_t Step = 0;     // the usual step in µs, 0 while unknown
    uint64_t Segments = 0; // of the time line: 1 + the steps backwards; 0 without rows
    uint64_t BadLines = 0;
    uint64_t BytesRead = 0;    // up to the end of the last whole line
    uint64_t PartialBytes = 0; // after it: a last line without its LF, not (yet) a row
    bool StoresDouble[2] = {false, false};
};

struct TSpanStats {
    TRowRange Rows;
    int64_t FirstTime = 0; // of the first and last row in it; 0 when it is empty
    int64_t LastTime = 0;
    TChannelStats Channels[2];
};

// One pixel column of an envelope: the rows whose time falls into it, the extremes of their
// finite values (NaN when it has none) and whether any of them is +INF or -INF.
struct TColumn {
    TRowRange Rows;
    double Min = 0;
    double Max = 0;
    bool PlusInfinite = false;
    bool MinusInfinite = false;
};

struct TPoint {
    int64_t Time = 0;
    double Volts[2] = {0, 0};
};

class TLogFile {
  public:
    // Opens the file FileName read-only and reads its header line (nothing else yet). Raises
    // ELogReadError "Cannot open <name>: <reason>" or "Cannot read ...", and ELogFormatError
    // when the file is no log of this program.
    explicit TLogFile(const std::string& FileName, TLoadOptions Options = {});
    // The same over any source; Name() is the source's name. Standard input: a TFileSource made
    // with StandardInput.
    explicit TLogFile(std::unique_ptr<TByteSource> Source, TLoadOptions Options = {});
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    const std::string& Name() const { return FSource->Name(); }
    TLogForm Form() const { return FForm; }
    // The header line's bytes as the file has them, line end included.
    const std::string& HeaderBytes() const { return FHeader; }

    // Reads every whole line after the last one read, up to the size the file has when called
    // (a stream: to its end). The first call reads the whole file; later ones follow a growing
    // log, at a cost in proportion to what was appended. A line without its LF is left for the
    // next call. Returns at the next piece once Cancel was called: what was joined stays, and the
    // next call goes on from there. Raises ELogReadError when the file cannot be read, or was
    // cut short or replaced since the last call (a new run into the same name).
    TReadOutcome Load();
    TReadOutcome Refresh() { return Load(); }
    // Makes a Load or Refresh under way (or the next one, if none is) return early. Any thread.
    void Cancel() noexcept;
    TLoadProgress Progress() const noexcept;

    TLogSummary Summary() const;
    uint64_t Rows() const;
    // Breaks in time in row order (TimeLine.h), and the first bad lines with their line numbers.
    std::vector<TBreak> Breaks() const;
    std::vector<TBadLine> FirstBadLines() const;
    // The segments of the time line, and those after the first that start in [From, To), at most
    // Limit of them.
    std::vector<TTimeSegment> Segments() const;
    std::vector<TTimeSegment> SegmentsIn(int64_t From, int64_t To, size_t Limit) const;
    // The time stamp the file shows at Time; the first time in file order at which it shows Stamp,
    // up to End in the last segment (TTimeLine::TimeOfStamp).
    uint32_t StampAt(int64_t Time) const;
    std::optional<int64_t> TimeOfStamp(uint32_t Stamp, int64_t End) const;

    TPoint RowAt(uint64_t Row) const;
    // The rows whose time is in [From, To): one run of rows, as times never go down.
    TRowRange RowsIn(int64_t From, int64_t To) const;
    TSpanStats Stats(TRowRange Rows) const;
    // Columns pixel columns over [From, To), each 1/Columns of the span (the last one takes the
    // rounding): cost in proportion to Columns, whatever the span holds.
    std::vector<TColumn> Envelope(int Channel, int64_t From, int64_t To, size_t Columns) const;
    // The rows themselves, at most Limit of them from the first of Rows.
    std::vector<TPoint> Points(TRowRange Rows, size_t Limit = SIZE_MAX) const;

    // Where the rows are in the file: from the first byte of the first row to the LF of the last
    // (bad lines between them included, as the file has them). Reads the file near both ends.
    // Seekable sources only; an empty range gives an empty range.
    TByteRange RowBytes(TRowRange Rows);
    // Hands the file's bytes of Range to Sink in blocks, in order.
    void CopyBytes(TByteRange Range, const std::function<void(std::string_view)>& Sink);

    // What the engine holds in memory for the rows, their pyramids and checkpoints.
    size_t MemoryBytes() const;

  private:
    void ReadHeader();
    void CheckUnchanged(uint64_t Size);
    void RememberTail();
    // The file offsets of row Row's first byte and of the byte after its LF.
    TByteRange LocateRow(uint64_t Row);
    [[noreturn]] void FailRead(int Code) const;

    std::unique_ptr<TByteSource> FSource;
    TLoadOptions FOptions;
    TLogForm FForm = TLogForm::Point;
    std::string FHeader;
    std::string FLead; // a stream's bytes read with the header, not yet parsed

    // One reader at a time.
    std::mutex FReadMutex;
    uint64_t FConsumed = 0; // after the last whole line joined
    std::string FTail;      // the bytes just before FConsumed, to tell a replaced file
    bool FStreamEnded = false;

    // Guards FData and the two below against a reader's joining.
    mutable std::shared_mutex FDataMutex;
    TLogData FData;
    uint64_t FJoinedEnd = 0; // = FConsumed, for the other threads
    uint64_t FReadEnd = 0;   // after the last byte read

    std::atomic<bool> FCancel{false};
    std::atomic<uint64_t> FBytesDone{0};
    std::atomic<uint64_t> FBytesTotal{0};
    std::atomic<uint64_t> FRowsDone{0};
};
