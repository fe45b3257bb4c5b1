#pragma once

// The device side of a run, kept apart from any toolkit: what Start, Stop and the periodic read do
// with the device library, and what they have to report. The log's books are its TRunLog's, which
// it drives and answers for. The window and the command-line recorder each own one TAcquisition
// and do everything visible themselves: the message lines, the control states or the terminal,
// the timer, the display.
//
// Every member runs on one thread, the caller's. Only the writer's error sink is called on the
// writer's own thread.

#include "core/LogThread.h"
#include "device/VordaxApi.h"
#include "run/LibraryCalls.h"
#include "run/RunLog.h"
#include "run/RunResults.h"
#include "run/StartOptions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // Ends a run whose library host was lost (TLibraryCalls::HostLost) as Stop does, without the
    // end call, which can no longer be made: the rows read so far go to the writer, which
    // finishes on its own. Never throws.
    TStopResult EndLost() noexcept;
    // Whether the log of a stopped run is still being written.
    bool LogClosing() const noexcept { return FLog.Closing(); }
    // Waits at most Limit for that log; true once it is closed (or when there is none).
    bool WaitLogClosed(std::chrono::milliseconds Limit) { return FLog.WaitClosed(Limit); }
    // What is still to be written of it.
    TLogBacklog Backlog() const { return FLog.Backlog(); }
    // Bytes of rows gathered over the last ticks and not yet handed to the writer.
    uint64_t PendingBytes() const { return FLog.PendingBytes(); }
    // Gives up on what is still queued for it, without waiting for a write that hangs; the file
    // keeps the rows written so far.
    void AbandonLog() noexcept { FLog.Abandon(); }
    // Stop, then wait at most Limit for the log before abandoning it: for shutting down.
    TStopResult StopAndClose(std::chrono::milliseconds Limit) noexcept;
    // For a program that ends because a library call does not return, on whatever thread
    // watches that call while the program's thread is held inside it: the rows read so far go to
    // the writer, which is given at most Limit to write everything and close the file before
    // what is left is given up on. No device call is made. Never throws.
    void CloseLogWithoutDevice(std::chrono::milliseconds Limit) noexcept;
    // Ends the current part between two ticks and goes on in the next one, when the current part
    // holds any rows; false when it holds none or the next part's file could not be had.
    bool NextPart(char DecimalSeparator) { return FLog.NextPart(DecimalSeparator); }
    // The parts closed since the last call, in order; each complete on the disk.
    std::vector<TFinishedPart> TakeFinishedParts() { return FLog.TakeFinishedParts(); }
    // The current part's number, 1 for the first, and the rows it has been given so far.
    uint32_t PartNumber() const { return FLog.PartNumber(); }
    uint64_t PartRows() const { return FLog.PartRows(); }

    // What became of the last stopped run's log; complete once LogClosing is false.
    const TLogOutcome& LogOutcome() const noexcept { return FLog.Outcome(); }

    bool Running() const { return FRunning; }
    // The device library, as every call of this acquisition reaches it.
    TLibraryCalls& Calls() const { return FCalls; }
    // The writer of the current run, or none: set by Start when a log is wanted, none again after
    // every Stop and every failed start.
    const TLogThread* LogThread() const noexcept { return FLog.LogThread(); }
    // The two range codes sent to the device at the last Start and with every read since.
    std::span<const uint8_t, 2> RangeConfig() const { return FRangeConfig; }
    // The latest reading: zero at first, set by every read that brings a scan, never reset.
    const TReading& LastReading() const noexcept { return FLastReading; }
    // The file of the current or last logged run; empty when that run kept no log.
    const std::string& LogFileName() const { return FLog.FileName(); }
    // Texts queued on the writers so far, header lines included.
    uint64_t QueuedTexts() const { return FLog.QueuedTexts(); }
    // Rows of the current or last run, and how many of them the file holds so far.
    uint64_t RowsProduced() const { return FRun.RowsProduced; }
    uint64_t RowsWritten() const { return FLog.RowsWritten(); }
    // Bytes the file holds so far, header included, as far as the last tick knows.
    uint64_t BytesWritten() const { return FLog.BytesWritten(); }
    // Reads of the current or last run that the library refused.
    uint64_t FailedReads() const { return FRun.FailedReads; }
    // The current or last run has taken as many scans as its limit allows.
    bool LimitReached() const { return FScanLimit > 0 && FRun.RowsProduced >= FScanLimit; }
    // The device has failed to deliver for SilenceLimit or longer and not recovered yet.
    bool Silent() const { return FRun.SilentReported; }

  private:
    // The run is over, however it ended: what its reads counted goes into Result.
    void EndRun(TStopResult& Result) noexcept;

    // What the reads of one run have counted, begun anew at each Start.
    struct TRunCounts {
        uint64_t RowsProduced = 0;
        uint64_t FailedReads = 0;
        uint32_t LastFailedStatus = 0;
        uint64_t SkippedScans = 0;
        bool ErrorReported = false;
        uint64_t UnreportedErrors = 0;
        std::string LastUnreportedError;
        bool AnyScan = false;                 // a scan arrived in this run
        std::optional<uint64_t> FailingSince; // clock of the first failed read in a row
        bool SilentReported = false;
    };

    void ReadScans(char DecimalSeparator, TTickResult& Result);
    void NoteFailedRead(uint32_t Status, TTickResult& Result);
    void NoteGoodRead(std::optional<uint32_t> FirstTimestamp, TTickResult& Result);

    // Calls of the acquisition's own, when it was given a bare table.
    std::unique_ptr<TLibraryCalls> FOwnCalls;
    TLibraryCalls& FCalls;
    TClock FClock;
    uint32_t FDeviceIndex = 0xFFFFFFFFu;
    uint64_t FScanLimit = 0;
    bool FRunning = false;
    uint8_t FRangeConfig[2] = {0, 0};
    TReading FLastReading;
    std::vector<TScanRecord> FScanBuffer = std::vector<TScanRecord>(ScansPerRead);
    TRunCounts FRun;
    TRunLog FLog;
};
