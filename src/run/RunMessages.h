#pragma once

// Every line a run reports and the texts of the live reading, in UTF-8. The window appends the
// lines to its message list and the recorder prints them, so both say exactly the same.

#include "devicehost/HostedLibrary.h"
#include "run/RunResults.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

std::string StartingLine(); // "Starting…"
std::string StartedLine();  // "Started."
std::string StoppingLine(); // "Stopping…"
// "Error n from ADC_SetConfig." or, for the ring start, "Error n from ADC_FullStartRing."
std::string StartFailureLine(const TStartResult& Started);

// What Stop reports once the acquisition has ended: the end status line ("Stopped.", the error
// line or the I/O-error line), then what went wrong during the run and was counted: failed reads,
// scans with an invalid time stamp, errors of the periodic read after the first.
std::vector<std::string> EndLines(const TStopResult& Stopped);
// What Stop reports once the log is closed, ending with the "Logged to" line. Without a failure
// or an abandonment that is exactly "Logged to nµs." with n the latest reading's time stamp, or
// "Logged no rows." when none is given (the recorder's run in which no scan arrived; the window
// always names its latest reading); otherwise the lines tell what the file holds and how many
// rows it lacks. When the log's reader left, the line names the last row it was given ("Logged no
// rows." when none).
std::vector<std::string> ClosedLines(const TLogOutcome& Outcome,
                                     std::optional<uint32_t> LatestTimestamp);
// "Logged to nµs."
std::string LoggedLine(uint32_t Timestamp);

// Lines of a run in progress.
// "Log write failed after 13162000µs: No space left on device (Log 20261215_045204.csv)."
std::string LogWriteFailedLine(const TErrorInfo& Error, std::optional<uint32_t> LastTimestamp,
                               const std::string& FileName);
// What a failed log write means, for a box beside the window: "No space left on device
// (Log 20261215_045204.csv)."
std::string LogFailureDetail(const TErrorInfo& Error, const std::string& FileName);
// "No data from the device since 13818000µs (error 5)."
std::string SilentDeviceLine(std::optional<uint32_t> LastTimestamp, uint32_t Status);
// A read that has not returned for a second: "No data from the device since 13818000µs
// (ADC_ReadData has not returned)."
std::string StalledReadLine(std::optional<uint32_t> LastTimestamp);
// "Data again from 14102000µs."
std::string DataAgainLine(uint32_t Timestamp);
// The first scan of a run whose time stamp cannot be converted.
std::string SkippedScanLine(double Ticks);
// What is still to be written while a stopped run's log is being closed.
std::string BacklogText(const TLogBacklog& Backlog, const std::string& FileName);

// A program ending because a device library call did not return (see THangWatch): the call, the
// local time it was made and how long ago, and what became of the log (Outcome, complete; none
// when the run kept no log).
std::string HungCallLine(const char* Function, const std::tm& CalledAt, double SecondsAgo,
                         const std::optional<TLogOutcome>& Outcome, uint64_t RowsInFile);

// A run ended because the host of the device library was lost (LibrarySource.h): the call that
// was running and how the host ended, that the end call could not be made, and what the log
// holds (Outcome complete; none when the run kept no log): "The device library crashed in
// ADC_ReadData (SIGSEGV); the run ended without ADC_BulkContinuousEnd; 2010 rows in run.csv."
// A host ended for not answering says "did not answer in" instead.
std::string LibraryLostLine(const THostCrash& Lost, const std::optional<TLogOutcome>& Outcome,
                            uint64_t RowsInFile);

// The three texts of the live reading: "Timestamp: 1500000µs", "ADC 0: 1.500V", "ADC 1: -0.250V".
std::string TimestampText(uint32_t Timestamp);
std::string VoltsText(int Channel, double Volts, char DecimalSeparator);
