#pragma once

// What a run hands back to the program that made it: the result of Start, of each tick and of
// Stop, what became of the log and of its parts. Plain values, so the lines of a run (RunMessages)
// and the exit status (RunStatus) can be made from them without the acquisition itself.

#include "core/Exceptions.h"
#include "device/VordaxApi.h"
#include "devicehost/HostedLibrary.h"

#include <cstdint>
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
    // The library's host was lost during the read: time for TAcquisition::EndLost.
    std::optional<THostCrash> HostLost;
};
