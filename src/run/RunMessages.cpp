/*
 * Builds the run's report lines as strings from the result records alone, keeping no state of its
 * own. The helpers in the unnamed namespace give every line the same pieces: the error line, the
 * microsecond stamp, the singular-or-plural count and the failure reason. A run's end takes two
 * calls: EndLines once acquisition stops, then ClosedLines once the log's outcome is complete.
 * LogWriteFailedLine serves a run in progress, and ClosedLines repeats it only when the outcome
 * says it was not yet reported.
 */
#include "run/RunMessages.h"

#include "core/NumberFormat.h"
#include "core/Windows1252.h"
#include "platform/SystemError.h"

#include <cstdio>

namespace {

std::string ErrorLine(uint32_t Status, const char* Function) {
    return "Error " + std::to_string(Status) + " from " + Function + ".";
}

// The time stamp is printed as the raw integer with no conversion, so 13162000 gives "13162000µs".
std::string Micros(uint32_t Timestamp) {
    return std::to_string(Timestamp) + "\u00B5s";
}

// "1 row was", "7166 rows were".
std::string Count(uint64_t N, const char* One, const char* Many) {
    // Only exactly 1 takes the singular; 0 takes the plural, as in "0 rows were".
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

// The system's own words for a failure when it gave a reason, the error's text otherwise.
std::string Reason(const TErrorInfo& Error) {
    // A SystemError of 0 means no system code, so the error's own Message is used; any nonzero
    // code is turned into text by SystemErrorText instead.
    if (Error.SystemError == 0)
        return Error.Message;
    return SystemErrorText(Error.SystemError);
}

} // namespace

std::string StartingLine() {
    return "Starting\u2026";
}

std::string StartedLine() {
    return "Started.";
}

std::string StoppingLine() {
    return "Stopping\u2026";
}

std::string StartFailureLine(const TStartResult& Started) {
    // Any failure other than SetConfig falls through to the ring-start line.
    if (Started.Failure == TStartFailure::SetConfig)
        return ErrorLine(Started.Status, "ADC_SetConfig");
    // Reported under the older name of the ring start, the one users know from this line.
    return ErrorLine(Started.Status, "ADC_FullStartRing");
}

std::vector<std::string> EndLines(const TStopResult& Stopped) {
    std::vector<std::string> Lines;
    // A single status line: a nonzero library status wins over an I/O status, and "Stopped."
    // appears only when both are zero.
    if (Stopped.Status != 0)
        Lines.push_back(ErrorLine(Stopped.Status, "ADC_BulkContinuousEnd"));
    else if (Stopped.IOStatus != 0)
        Lines.push_back("I/O error " + std::to_string(Stopped.IOStatus) + " occurred.");
    else
        Lines.push_back("Stopped.");
    // One failed read gets the singular sentence; two or more name only the last failure's status;
    // none adds no line.
    if (Stopped.FailedReads == 1)
        Lines.push_back("1 read failed, with error " + std::to_string(Stopped.LastFailedStatus) +
                        ".");
    else if (Stopped.FailedReads > 1)
        Lines.push_back(std::to_string(Stopped.FailedReads) +
                        " reads failed, the last with error " +
                        std::to_string(Stopped.LastFailedStatus) + ".");
    if (Stopped.SkippedScans > 0)
        Lines.push_back(Count(Stopped.SkippedScans, "scan with an invalid time stamp was",
                              "scans with an invalid time stamp were") +
                        " skipped.");
    // The line quotes only the text of the last of these errors, whatever their count.
    if (Stopped.UnreportedErrors > 0)
        Lines.push_back(
            Count(Stopped.UnreportedErrors, "more error", "more errors") +
            " of the periodic read not shown, the last: " + Stopped.LastUnreportedError);
    return Lines;
}

std::vector<std::string> ClosedLines(const TLogOutcome& Outcome,
                                     std::optional<uint32_t> LatestTimestamp) {
    std::vector<std::string> Lines;
    // A failure already reported during the run (FailureReported) is not repeated here.
    if (Outcome.Failure && !Outcome.FailureReported)
        Lines.push_back(
            LogWriteFailedLine(*Outcome.Failure, Outcome.LastTimestampInFile, Outcome.FileName));
    if (Outcome.Abandoned)
        Lines.push_back("Gave up writing " + Outcome.FileName + ": " +
                        Count(Outcome.RowsDropped, "queued row was", "queued rows were") +
                        " dropped.");
    if (Outcome.ReaderGone) {
        // The reader took what it wanted: what it was given is the log, nothing was lost.
        Lines.push_back(Outcome.LastTimestampInFile ? LoggedLine(*Outcome.LastTimestampInFile)
                                                    : "Logged no rows.");
    } else if (Outcome.RowsLost == 0) {
        // Nothing was lost, so the line names the caller's latest reading rather than the file's
        // last row.
        Lines.push_back(LatestTimestamp ? LoggedLine(*LatestTimestamp) : "Logged no rows.");
    } else {
        // Rows were lost, so the line names the file's last row: RowsLost 3 with a last stamp of
        // 13162000 gives "Logged to 13162000µs; 3 rows were not saved."
        const std::string Lost = Count(Outcome.RowsLost, "row was", "rows were") + " not saved.";
        if (Outcome.LastTimestampInFile)
            Lines.push_back("Logged to " + Micros(*Outcome.LastTimestampInFile) + "; " + Lost);
        else
            Lines.push_back("Logged no rows; " + Lost);
    }
    return Lines;
}

std::string LoggedLine(uint32_t Timestamp) {
    return "Logged to " + Micros(Timestamp) + ".";
}

std::string LogWriteFailedLine(const TErrorInfo& Error, std::optional<uint32_t> LastTimestamp,
                               const std::string& FileName) {
    // With no row written yet, LastTimestamp is empty and the phrase becomes "before the first
    // row".
    const std::string When =
        LastTimestamp ? "after " + Micros(*LastTimestamp) : std::string("before the first row");
    return "Log write failed " + When + ": " + Reason(Error) + " (" + FileName + ").";
}

std::string LogFailureDetail(const TErrorInfo& Error, const std::string& FileName) {
    return Reason(Error) + " (" + FileName + ").";
}

namespace {

std::string NoDataSince(std::optional<uint32_t> LastTimestamp) {
    // Without a time stamp, no data has arrived at all, so the line says "since the start".
    return "No data from the device since " +
           (LastTimestamp ? Micros(*LastTimestamp) : std::string("the start"));
}

} // namespace

std::string SilentDeviceLine(std::optional<uint32_t> LastTimestamp, uint32_t Status) {
    return NoDataSince(LastTimestamp) + " (error " + std::to_string(Status) + ").";
}

std::string StalledReadLine(std::optional<uint32_t> LastTimestamp) {
    return NoDataSince(LastTimestamp) + " (ADC_ReadData has not returned).";
}

std::string DataAgainLine(uint32_t Timestamp) {
    return "Data again from " + Micros(Timestamp) + ".";
}

// The ticks are always formatted with '.', whatever decimal separator the run uses.
std::string SkippedScanLine(double Ticks) {
    return "A scan was left out: its time stamp " + FormatGeneral(Ticks, '.') +
           " cannot be converted (Invalid floating point operation).";
}

std::string BacklogText(const TLogBacklog& Backlog, const std::string& FileName) {
    return "Still writing " + Count(Backlog.Rows, "row", "rows") + " (" +
           std::to_string(Backlog.Bytes) + " bytes) to " + FileName + "\u2026";
}

std::string HungCallLine(const char* Function, const std::tm& CalledAt, double SecondsAgo,
                         const std::optional<TLogOutcome>& Outcome, uint64_t RowsInFile) {
    // The %.2d fields pad to two digits, so 9:05:03 taken 12.4 s ago gives "09:05:03 (12.4 s
    // ago)".
    char When[32];
    std::snprintf(When, sizeof When, "%.2d:%.2d:%.2d (%.1f s ago)", CalledAt.tm_hour,
                  CalledAt.tm_min, CalledAt.tm_sec, SecondsAgo);
    std::string Line = "The device library's " + std::string(Function) +
                       " has not returned since " + When + "; the program ends";
    // The log is mentioned only when there is an outcome with a file name; the row count comes
    // from RowsInFile, not from the outcome.
    if (Outcome && !Outcome->FileName.empty()) {
        Line += ", its log closed with " + Count(RowsInFile, "row", "rows") + " in " +
                Outcome->FileName;
        if (Outcome->RowsLost > 0)
            Line += " (" + Count(Outcome->RowsLost, "row was", "rows were") + " not saved)";
    }
    return Line + ".";
}

std::string LibraryLostLine(const THostCrash& Lost, const std::optional<TLogOutcome>& Outcome,
                            uint64_t RowsInFile) {
    // Ended by the program (its hang watch) or by a call's time-out: the library held the call.
    const bool Unanswered =
        Lost.How == "ended by the program" || Lost.How.starts_with("no answer within");
    // "killed by signal 11 (SIGSEGV)" is told by its signal's name alone.
    std::string How = Lost.How;
    // Trace: for "killed by signal 11 (SIGSEGV)", rfind finds the last '(', the text ends in ')',
    // and the substring of length size - Open - 2 drops both parentheses, leaving "SIGSEGV"; a How
    // without a closing parenthesis stays whole.
    const size_t Open = How.rfind('(');
    if (!How.empty() && How.back() == ')' && Open != std::string::npos)
        How = How.substr(Open + 1, How.size() - Open - 2);
    std::string Line =
        Unanswered ? "The device library did not answer" : "The device library crashed";
    if (!Lost.Function.empty())
        Line += " in " + Lost.Function;
    // Only "ended by the program" gets no parenthesis; every other How, the time-outs included, is
    // added after shortening.
    if (!(Unanswered && Lost.How == "ended by the program"))
        Line += " (" + How + ")";
    Line += "; the run ended without ADC_BulkContinuousEnd";
    if (Outcome && !Outcome->FileName.empty()) {
        Line += "; " + Count(RowsInFile, "row", "rows") + " in " + Outcome->FileName;
        if (Outcome->RowsLost > 0)
            Line += " (" + Count(Outcome->RowsLost, "row was", "rows were") + " not saved)";
    }
    return Line + ".";
}

std::string TimestampText(uint32_t Timestamp) {
    return "Timestamp: " + Micros(Timestamp);
}

std::string VoltsText(int Channel, double Volts, char DecimalSeparator) {
    // FormatFixed3's Windows-1252 text is converted so the whole line stays UTF-8.
    return "ADC " + std::to_string(Channel) + ": " +
           Windows1252ToUtf8(FormatFixed3(Volts, DecimalSeparator)) + "V";
}
