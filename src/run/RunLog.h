#pragma once

// The log's side of a run: the writer of the current run, the texts handed to it and not yet known
// to be written, rows gathered over several ticks, the parts, and what became of the file once it
// is closed. TAcquisition owns one and hands it each read's scans; it makes no device call.
//
// Every member runs on one thread, the caller's. Only the writer's error sink is called on the
// writer's own thread.

#include "core/LogThread.h"
#include "run/RunResults.h"
#include "run/StartOptions.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TRunLog {
  public:
    // OnWriterError goes to every writer created here.
    explicit TRunLog(TLogErrorSink OnWriterError = {});
    TRunLog(const TRunLog&) = delete;
    TRunLog& operator=(const TRunLog&) = delete;

    // Begins a run's books and, when the options (or a Stream, which wins over the naming) ask for
    // a log, creates its writer and queues the header. A file that cannot be created raises
    // EFCreateError. A time-stamped file is always created new, under the next free name.
    void Open(const TStartOptions& Options, std::unique_ptr<TLogStream> Stream);
    // The run did not start after all: the writer writes what it has (the header) and closes the
    // file before this returns.
    void CloseNow() noexcept { FLogThread.reset(); }

    // The scans of one read, with their time stamps, that the run took: their rows go to the
    // writer as one text, or with those of the next ticks; HandOver hands everything gathered
    // over at once (the run has taken its last scan). A part that is full ends between two rows.
    // Rows the file no longer takes still go to TStartOptions::OnRows.
    void Add(std::span<const TScanRecord> Scans, std::span<const uint32_t> Timestamps,
             char DecimalSeparator, bool HandOver);
    // Settles what the writer has written and, the first time it has failed, says so in Result's
    // lines (or, for a reader that left, in its ReaderGone). Nothing without a writer.
    void Check(TTickResult& Result);
    // Ends the current part between two ticks and goes on in the next one, when the current part
    // holds any rows; false when it holds none or the next part's file could not be had.
    bool NextPart(char DecimalSeparator);
    // The parts closed since the last call, in order; each complete on the disk.
    std::vector<TFinishedPart> TakeFinishedParts();

    // Hands the rows not yet handed over to the writer and lets it finish alone: it writes
    // everything still queued and then closes the file (Closing, WaitClosed). Begins a new
    // Outcome, empty when the run kept no log.
    void Release();
    // Whether the log of a released run is still being written.
    bool Closing() const noexcept { return FClosingLog != nullptr; }
    // Waits at most Limit for that log; true once it is closed (or when there is none).
    bool WaitClosed(std::chrono::milliseconds Limit);
    // What is still to be written of the current or closing log.
    TLogBacklog Backlog() const;
    // Gives up on what is still queued for the closing log, without waiting for a write that
    // hangs; the file keeps the rows written so far.
    void Abandon() noexcept;

    // The writer of the current run, or none.
    const TLogThread* LogThread() const noexcept { return FLogThread.get(); }
    // What became of the last released log; complete once Closing is false.
    const TLogOutcome& Outcome() const noexcept { return FOutcome; }
    // The file of the current or last logged run; empty when that run kept no log.
    const std::string& FileName() const { return FFileName; }
    // Texts queued on the writers so far, header lines included.
    uint64_t QueuedTexts() const { return FQueuedTexts; }
    // Bytes of rows gathered over the last ticks and not yet handed to the writer.
    uint64_t PendingBytes() const { return FBooks.Pending.size(); }
    // The current part's number, 1 for the first, and the rows it has been given so far.
    uint32_t PartNumber() const { return FBooks.PartNumber; }
    uint64_t PartRows() const { return FBooks.PartRows; }
    // Rows of the run that the file holds so far, and its bytes, header included, as far as the
    // last look knows.
    uint64_t RowsWritten() const { return FBooks.RowsWritten; }
    uint64_t BytesWritten() const { return FBooks.BytesWritten; }

  private:
    // One text handed to the writer: how many rows it holds and the time stamp of its last row.
    struct TQueuedText {
        uint64_t Rows = 0;
        uint64_t Bytes = 0;
        uint32_t LastTimestamp = 0;
        // A change of file: the part it closes and its rows.
        std::optional<TFinishedPart> Closes = std::nullopt;
    };

    // What the run's options ask of its log.
    struct TSettings {
        uint32_t TicksPerText = 1;
        bool ReaderMayLeave = false;
        uint64_t PartSizeLimit = 0;
        std::function<std::unique_ptr<TLogStream>()> OpenNextPart;
        std::function<void(const std::string&, uint64_t)> OnRows;
    };

    // The books of one run's log, begun anew at each Open.
    struct TBooks {
        // Rows the run gave the log, whether the file took them or not.
        uint64_t RowsGiven = 0;
        uint32_t PartNumber = 1;
        uint64_t PartRows = 0;
        uint64_t PartBytes = 0;
        // After an opener declined: the part's size at which the next try is due.
        uint64_t SizeRetryAt = 0;
        std::vector<TFinishedPart> FinishedParts;
        // Rows of the last ticks not yet handed over, when several ticks make one text.
        std::string Pending;
        uint64_t PendingRows = 0;
        uint32_t PendingTimestamp = 0;
        uint32_t PendingTicks = 0;
        // Texts handed over and not yet known to be written.
        std::deque<TQueuedText> Unwritten;
        uint64_t TextsSettled = 0;
        uint64_t RowsWritten = 0;
        uint64_t BytesWritten = 0;
        std::optional<uint32_t> LastTimestampWritten;
        bool Failed = false;
        bool ReaderGone = false;
    };

    void Queue(std::string Text, uint64_t Rows, uint32_t LastTimestamp);
    // Hands the rows gathered over several ticks to the writer.
    void QueuePending();
    // Rows of one read on their way to the writer, at once or with those of the next ticks.
    void AppendRows(std::string Text, uint64_t Rows, uint32_t LastTimestamp, bool HandOver);
    // Has the writer go on in the next part's file, if the opener gives one.
    bool SwitchPart(char DecimalSeparator);
    // Moves the texts that the writer has written whole from the queue into the counts.
    void Settle(uint64_t TextsWritten);
    // A write failure that only means the log's reader has left.
    bool ReaderLeft(const TErrorInfo& Error) const;
    void Finish();

    TLogErrorSink FOnWriterError;
    TSettings FSettings;
    TBooks FBooks;
    std::string FFileName;
    uint64_t FQueuedTexts = 0;
    std::unique_ptr<TLogThread> FLogThread;
    // The writer of a released run until its file is closed.
    std::unique_ptr<TLogThread> FClosingLog;
    TLogOutcome FOutcome;
};
