#pragma once

// The device and log-file side of a run, kept apart from any toolkit: what Start, Stop and the
// periodic read do with the device library and the log writer, and what they have to report. The
// window and the command-line recorder each own one TAcquisition and do everything visible
// themselves: the message lines, the control states or the terminal, the timer, the display.
//
// Every member runs on one thread, the caller's. Only the writer's error sink is called on the
// writer's own thread.

#include "core/LogNaming.h"
#include "core/LogThread.h"
#include "device/VordaxApi.h"
#include "run/LibraryCalls.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The latest scan: its time stamp in microseconds and both channels in volts.
struct TReading {
    uint32_t Timestamp = 0;
    double Volts0 = 0;
    double Volts1 = 0;
};

// What the caller chose at Start.
struct TStartOptions {
    int32_t DeviceIndex = -1; // -1 reaches the library unchanged, as 0xFFFFFFFF
    TLogNaming Naming = TLogNaming::None;
    std::string GivenName; // the file name's bytes, used with TLogNaming::GivenName
    std::tm LocalTime{};   // the moment of the Start, for a time-stamped name
    int AD0RangeIndex = 1; // item indexes of the two range groups, -1 for none selected
    int AD1RangeIndex = 1;
    char DecimalSeparator = '.';
    // At most this many scans are taken, 0 for no limit: the log then holds exactly that many rows.
    uint64_t ScanLimit = 0;
    // How many ticks' rows go to the writer as one text. 1 hands each tick's rows over at once, as
    // the window does; more wake the writer less often, and rows reach the file up to that many
    // ticks later (a Stop or the scan limit hands over what is pending at once).
    uint32_t TicksPerText = 1;
    // The log is a pipe whose reader may leave when it has had enough (standard output into
    // `head`): a write that finds no reader (EPIPE) ends the log quietly, as no failure.
    bool ReaderMayLeave = false;
    // A log in parts, each a complete log with its own header. The current part ends before a row
    // that would take it beyond PartSizeLimit bytes (0: no limit), or when NextPart is called.
    uint64_t PartSizeLimit = 0;
    // Opens the file of the next part; null (the reason told by the opener itself) keeps the rows
    // going to the current part. Needed for parts.
    std::function<std::unique_ptr<TLogStream>()> OpenNextPart;
    // Told of every text of rows handed to the writer, in order: the log's own bytes without the
    // header, and how many rows they hold; after the file failed, of the rows it no longer gets,
    // so that every row of the run is told once. Must not throw.
    std::function<void(const std::string& Rows, uint64_t Count)> OnRows;
    // How often at most the writer gets what it wrote onto the disk (TLogThread::SetSyncInterval);
    // 0 never.
    std::chrono::milliseconds SyncInterval{0};
};

// A part of the log that is complete and closed.
struct TFinishedPart {
    std::string FileName;
    uint64_t Rows = 0;
    // The file of the part after it; empty for the last.
    std::string Next = {};
};

enum class TStartFailure { None, SetConfig, RingStart };

struct TStartResult {
    TStartFailure Failure = TStartFailure::None;
    uint32_t Status = 0; // the failing call's status
};

struct TStopResult {
    uint32_t Status = 0;   // of ADC_BulkContinuousEnd
    uint32_t IOStatus = 0; // what the end call left in its I/O status, 0 when untouched
    // Reads of the run that the library refused, and the status of the last of them.
    uint64_t FailedReads = 0;
    uint32_t LastFailedStatus = 0;
    // Scans left out because their time stamp could not be converted.
    uint64_t SkippedScans = 0;
    // Errors of the periodic read after the first one, which alone was handed over at once.
    uint64_t UnreportedErrors = 0;
    std::string LastUnreportedError;
};

// What became of the log of the last Stop, once its file is closed.
struct TLogOutcome {
    std::string FileName; // empty when the run kept no log
    // The error that ended the writing, and whether it was already reported during the run.
    std::optional<TErrorInfo> Failure;
    bool FailureReported = false;
    // The user gave up waiting for a stalled file; RowsDropped rows were still queued then.
    bool Abandoned = false;
    uint64_t RowsDropped = 0;
    // Rows of the run that are not in the file (after a failure or an abandonment).
    uint64_t RowsLost = 0;
    // The reader of the log left (TStartOptions::ReaderMayLeave); the rows after that went nowhere,
    // which is no failure.
    bool ReaderGone = false;
    // The time stamp of the last row the file holds, when it holds any.
    std::optional<uint32_t> LastTimestampInFile;
};

// What is still to be written of a log.
struct TLogBacklog {
    uint64_t Rows = 0;
    uint64_t Bytes = 0;
};

// What one tick brought.
struct TTickResult {
    // The read succeeded, so the display must be updated (also when it delivered no scan).
    bool Read = false;
    // The scans of this read that were logged and shown, in acquisition order; valid until the
    // next Tick. A chart is fed from here, so it costs no further device call.
    std::span<const TScanRecord> Scans;
    // Lines to report at once, in order (UTF-8).
    std::vector<std::string> Lines;
    // The first error of the run that the read could not handle itself (running out of memory,
    // say). Later ones are only counted, so an error that repeats on every tick is reported once.
    std::optional<TErrorInfo> Error;
    // The run has taken its TStartOptions::ScanLimit scans: time to Stop.
    bool LimitReached = false;
    // The reader of the log has left (TStartOptions::ReaderMayLeave): no row goes anywhere now.
    bool ReaderGone = false;
};

class TAcquisition {
  public:
    // A monotonic clock in nanoseconds, for how long the device has been silent.
    using TClock = std::function<uint64_t()>;

    static constexpr uint32_t ScansPerRead = 42;
    static constexpr double ReadTimeout = 0.1;
    static constexpr uint32_t RingBufferSize = 0x4000000;
    static constexpr uint32_t PacketCount = 2048;
    // Failed reads for this long in a row make the device count as silent.
    static constexpr std::chrono::milliseconds SilenceLimit{1000};

    // Library must outlive the acquisition. OnWriterError goes to every writer created here.
    // Without a clock std::chrono::steady_clock serves.
    explicit TAcquisition(const TVordaxLibrary& Library, TLogErrorSink OnWriterError = {},
                          TClock Clock = {});
    // The same on calls that the caller owns (and watches), which must outlive the acquisition.
    explicit TAcquisition(TLibraryCalls& Calls, TLogErrorSink OnWriterError = {},
                          TClock Clock = {});
    // Ends a run still going and waits for its log, abandoning it after a few seconds if the file
    // will not take it; never throws.
    ~TAcquisition();
    TAcquisition(const TAcquisition&) = delete;
    TAcquisition& operator=(const TAcquisition&) = delete;

    // Chooses the log name, creates the writer with the header line, then clears the device's
    // buffer, configures it and starts the continuous acquisition. A configuration or start that
    // fails releases the writer at once, so the file keeps only its header, and leaves the run
    // idle. A file that cannot be created raises EFCreateError before any device call. A Stream
    // given is the log instead of a named file (the recorder's standard output), whatever the
    // naming says. A time-stamped file is always created new, under the next free name.
    TStartResult Start(const TStartOptions& Options, std::unique_ptr<TLogStream> Stream = nullptr);

    // One read of up to 42 scans: their rows go to the log as one text while a log runs, and the
    // last of them becomes LastReading; with a scan limit, only the scans up to it count. A failed
    // read is counted for the Stop; failures for a second in a row and the first read after them
    // are reported in Lines, as are the first scan of the run whose time stamp cannot be
    // converted (it alone is left out) and the first failure of the log file. Never throws.
    TTickResult Tick(char DecimalSeparator) noexcept;

    // Ends the acquisition and asks the writer to finish on its own: it writes everything still
    // queued and then closes the file; LogClosing and WaitLogClosed tell when. Never throws; the
    // run is idle afterwards whatever the device answered.
    TStopResult Stop();
    // Whether the log of a stopped run is still being written.
    bool LogClosing() const noexcept { return FClosingLog != nullptr; }
    // Waits at most Limit for that log; true once it is closed (or when there is none).
    bool WaitLogClosed(std::chrono::milliseconds Limit);
    // What is still to be written of it.
    TLogBacklog Backlog() const;
    // Bytes of rows gathered over the last ticks and not yet handed to the writer.
    uint64_t PendingBytes() const { return FPending.size(); }
    // Gives up on what is still queued for it, without waiting for a write that hangs; the file
    // keeps the rows written so far.
    void AbandonLog() noexcept;
    // Stop, then wait at most Limit for the log before abandoning it: for shutting down.
    TStopResult StopAndClose(std::chrono::milliseconds Limit) noexcept;
    // For a program that ends because a library call does not return, on whatever thread
    // watches that call while the program's thread is held inside it: the rows read so far go to
    // the writer, which is given at most Limit to write everything and close the file before
    // what is left is given up on. No device call is made. Never throws.
    void CloseLogWithoutDevice(std::chrono::milliseconds Limit) noexcept;
    // Ends the current part between two ticks and goes on in the next one, when the current part
    // holds any rows; false when it holds none or the next part's file could not be had.
    bool NextPart(char DecimalSeparator);
    // The parts closed since the last call, in order; each complete on the disk.
    std::vector<TFinishedPart> TakeFinishedParts();
    // The current part's number, 1 for the first, and the rows it has been given so far.
    uint32_t PartNumber() const { return FPartNumber; }
    uint64_t PartRows() const { return FPartRows; }

    // What became of the last stopped run's log; complete once LogClosing is false.
    const TLogOutcome& LogOutcome() const noexcept { return FOutcome; }

    bool Running() const { return FRunning; }
    // The device library, as every call of this acquisition reaches it.
    TLibraryCalls& Calls() const { return FCalls; }
    // The file of the current or last logged run; empty when that run kept no log.
    const std::string& LogFileName() const { return FLogFileName; }
    // Texts queued on the writers so far, header lines included.
    uint64_t QueuedTexts() const { return FQueuedTexts; }
    // Rows of the current or last run, and how many of them the file holds so far.
    uint64_t RowsProduced() const { return FRowsProduced; }
    uint64_t RowsWritten() const { return FRowsWritten; }
    // Bytes the file holds so far, header included, as far as the last tick knows.
    uint64_t BytesWritten() const { return FBytesWritten; }
    // Reads of the current or last run that the library refused.
    uint64_t FailedReads() const { return FFailedReads; }
    // The current or last run has taken as many scans as its limit allows.
    bool LimitReached() const { return FScanLimit > 0 && FRowsProduced >= FScanLimit; }
    // The device has failed to deliver for SilenceLimit or longer and not recovered yet.
    bool Silent() const { return FSilentReported; }

    // The state a run shares with the caller: the writer of the current run or none, the two
    // range codes sent to the device, and the latest reading (zero at first, never reset).
    std::unique_ptr<TLogThread> LogThread;
    uint8_t RangeConfig[2] = {0, 0};
    TReading LastReading;

  private:
    // One text handed to the writer: how many rows it holds and the time stamp of its last row.
    struct TQueuedText {
        uint64_t Rows = 0;
        uint64_t Bytes = 0;
        uint32_t LastTimestamp = 0;
        // A change of file: the part it closes and its rows.
        std::optional<TFinishedPart> Closes = std::nullopt;
    };

    void ReadScans(char DecimalSeparator, TTickResult& Result);
    void NoteFailedRead(uint32_t Status, TTickResult& Result);
    void NoteGoodRead(std::optional<uint32_t> FirstTimestamp, TTickResult& Result);
    void Queue(std::string Text, uint64_t Rows, uint32_t LastTimestamp);
    // Hands the rows gathered over several ticks to the writer.
    void QueuePending();
    // Rows of one read on their way to the writer, at once or with those of the next ticks.
    void AppendRows(std::string Text, uint64_t Rows, uint32_t LastTimestamp, bool Last);
    // Has the writer go on in the next part's file, if the opener gives one.
    bool SwitchPart(char DecimalSeparator);
    // Moves the texts that the writer has written whole from the queue into the counts.
    void Settle(uint64_t TextsWritten);
    void CheckWriter(TTickResult& Result);
    // A write failure that only means the log's reader has left.
    bool ReaderLeft(const TErrorInfo& Error) const;
    void FinishLog();
    // Hands the rows not yet handed over to the writer and lets it finish alone (LogClosing).
    void ReleaseLog();

    // Calls of the acquisition's own, when it was given a bare table.
    std::unique_ptr<TLibraryCalls> FOwnCalls;
    TLibraryCalls& FCalls;
    TLogErrorSink FOnWriterError;
    TClock FClock;
    uint32_t FDeviceIndex = 0xFFFFFFFFu;
    uint64_t FScanLimit = 0;
    bool FReaderMayLeave = false;
    uint32_t FTicksPerText = 1;
    uint64_t FPartSizeLimit = 0;
    std::function<std::unique_ptr<TLogStream>()> FOpenNextPart;
    std::function<void(const std::string&, uint64_t)> FOnRows;
    uint32_t FPartNumber = 1;
    uint64_t FPartRows = 0;
    uint64_t FPartBytes = 0;
    // After an opener declined: the part's size at which the next try is due.
    uint64_t FSizeRetryAt = 0;
    std::vector<TFinishedPart> FFinishedParts;
    // Rows of the last ticks not yet handed over, when several ticks make one text.
    std::string FPending;
    uint64_t FPendingRows = 0;
    uint32_t FPendingTimestamp = 0;
    uint32_t FPendingTicks = 0;
    bool FRunning = false;
    std::string FLogFileName;
    uint64_t FQueuedTexts = 0;
    std::vector<TScanRecord> FScanBuffer = std::vector<TScanRecord>(ScansPerRead);

    // Of the current run.
    uint64_t FFailedReads = 0;
    uint32_t FLastFailedStatus = 0;
    uint64_t FSkippedScans = 0;
    bool FErrorReported = false;
    uint64_t FUnreportedErrors = 0;
    std::string FLastUnreportedError;
    bool FAnyScan = false;                 // a scan arrived in this run
    std::optional<uint64_t> FFailingSince; // clock of the first failed read in a row
    bool FSilentReported = false;

    // Of the current run's log: texts handed over and not yet known to be written, rows made.
    std::deque<TQueuedText> FUnwritten;
    uint64_t FTextsSettled = 0;
    uint64_t FRowsProduced = 0;
    uint64_t FRowsWritten = 0;
    uint64_t FBytesWritten = 0;
    std::optional<uint32_t> FLastTimestampWritten;
    bool FLogFailed = false;
    bool FReaderGone = false;

    // The writer of a stopped run until its file is closed.
    std::unique_ptr<TLogThread> FClosingLog;
    TLogOutcome FOutcome;
};
