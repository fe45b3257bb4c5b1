#include "run/Acquisition.h"

#include "core/CsvFormat.h"
#include "run/RunMessages.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace {

uint64_t SteadyNanoseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Rows First to End - 1 as one text.
std::string JoinRows(const std::vector<std::string>& Rows, size_t First, size_t End) {
    if (First == 0 && End == Rows.size())
        return ConcatStrings(Rows);
    size_t Size = 0;
    for (size_t I = First; I < End; ++I)
        Size += Rows[I].size();
    std::string Text;
    Text.reserve(Size);
    for (size_t I = First; I < End; ++I)
        Text += Rows[I];
    return Text;
}

// How long the destructor waits for a log that will not close before giving up on it.
constexpr std::chrono::seconds ShutdownLimit{5};

} // namespace

TAcquisition::TAcquisition(const TVordaxLibrary& Library, TLogErrorSink OnWriterError, TClock Clock)
    : FOwnCalls(std::make_unique<TLibraryCalls>(Library)), FCalls(*FOwnCalls),
      FOnWriterError(std::move(OnWriterError)),
      FClock(Clock ? std::move(Clock) : TClock(SteadyNanoseconds)) {}

TAcquisition::TAcquisition(TLibraryCalls& Calls, TLogErrorSink OnWriterError, TClock Clock)
    : FCalls(Calls), FOnWriterError(std::move(OnWriterError)),
      FClock(Clock ? std::move(Clock) : TClock(SteadyNanoseconds)) {}

TAcquisition::~TAcquisition() {
    // A caller can go without a Stop (a program shut down from outside): the device must not keep
    // acquiring and nothing queued may be lost, but a file that no longer takes anything must
    // not keep the program from ending either.
    StopAndClose(ShutdownLimit);
    LogThread.reset();
}

TStartResult TAcquisition::Start(const TStartOptions& Options, std::unique_ptr<TLogStream> Stream) {
    if (FRunning)
        throw std::logic_error("A run is already active");
    if (FClosingLog)
        throw std::logic_error("The log of the last run is still being written");
    FDeviceIndex = static_cast<uint32_t>(Options.DeviceIndex);
    FScanLimit = Options.ScanLimit;
    FReaderMayLeave = Options.ReaderMayLeave;
    FTicksPerText = std::max<uint32_t>(Options.TicksPerText, 1);
    FPartSizeLimit = Options.PartSizeLimit;
    FOpenNextPart = Options.OpenNextPart;
    FOnRows = Options.OnRows;
    FPartNumber = 1;
    FPartRows = 0;
    FPartBytes = 0;
    FSizeRetryAt = 0;
    FFinishedParts.clear();
    FPending.clear();
    FPendingRows = 0;
    FPendingTicks = 0;
    FFailedReads = 0;
    FLastFailedStatus = 0;
    FSkippedScans = 0;
    FErrorReported = false;
    FUnreportedErrors = 0;
    FLastUnreportedError.clear();
    FAnyScan = false;
    FFailingSince.reset();
    FSilentReported = false;
    FUnwritten.clear();
    FTextsSettled = 0;
    FRowsProduced = 0;
    FRowsWritten = 0;
    FBytesWritten = 0;
    FLastTimestampWritten.reset();
    FLogFailed = false;
    FReaderGone = false;

    LogThread.reset();
    if (Stream) {
        FLogFileName = Stream->FileName();
        LogThread = std::make_unique<TLogThread>(std::move(Stream), FOnWriterError);
    } else if (Options.Naming == TLogNaming::Timestamped) {
        // Created before any device call, so the file exists whatever the device then answers.
        std::unique_ptr<TLogStream> New = CreateTimestampedLog(Options.LocalTime);
        FLogFileName = New->FileName();
        LogThread = std::make_unique<TLogThread>(std::move(New), FOnWriterError);
    } else {
        FLogFileName =
            ChooseLogFileName(Options.Naming, Options.GivenName, Options.LocalTime, FileExists);
        if (!FLogFileName.empty())
            LogThread = std::make_unique<TLogThread>(FLogFileName, FOnWriterError);
    }

    TStartResult Result;
    try {
        if (LogThread) {
            LogThread->SetSyncInterval(Options.SyncInterval);
            std::string Header = CsvHeader(Options.DecimalSeparator);
            FPartBytes = Header.size();
            Queue(std::move(Header), 0, 0);
        }

        FCalls.ClearFIFO(FDeviceIndex, 0);

        // An item index of -1 (no selection) gives the code 0xFF.
        RangeConfig[0] = static_cast<uint8_t>(Options.AD0RangeIndex);
        RangeConfig[1] = static_cast<uint8_t>(Options.AD1RangeIndex);
        uint32_t ConfigSize = sizeof RangeConfig;
        if (const uint32_t Status = FCalls.SetConfig(FDeviceIndex, RangeConfig, &ConfigSize))
            Result = {TStartFailure::SetConfig, Status};
        else if (const uint32_t Status =
                     FCalls.RingStart(FDeviceIndex, RingBufferSize, PacketCount))
            Result = {TStartFailure::RingStart, Status};
    } catch (...) {
        LogThread.reset();
        throw;
    }

    if (Result.Failure != TStartFailure::None) {
        // The writer writes the queued header and closes the file before this returns.
        LogThread.reset();
        return Result;
    }
    FRunning = true;
    return Result;
}

TTickResult TAcquisition::Tick(char DecimalSeparator) noexcept {
    TTickResult Result;
    try {
        ReadScans(DecimalSeparator, Result);
    } catch (...) {
        // Whatever went wrong, the next tick reads again; only the first error of a run is
        // handed over, so one that comes back on every tick cannot bury the caller in reports.
        TErrorInfo Error = DescribeCurrentException();
        if (!FErrorReported) {
            FErrorReported = true;
            Result.Error = std::move(Error);
        } else {
            ++FUnreportedErrors;
            FLastUnreportedError = std::move(Error.Message);
        }
    }
    Result.LimitReached = LimitReached();
    return Result;
}

void TAcquisition::ReadScans(char DecimalSeparator, TTickResult& Result) {
    std::fill(FScanBuffer.begin(), FScanBuffer.end(), TScanRecord{});
    uint32_t ScanCount = ScansPerRead;
    const uint32_t Status =
        FCalls.ReadData(FDeviceIndex, RangeConfig, &ScanCount, FScanBuffer.data(), ReadTimeout);
    if (LogThread)
        CheckWriter(Result);
    if (Status != 0) {
        NoteFailedRead(Status, Result);
        return;
    }
    Result.Read = true;

    // A library that claims more than the buffer holds gets the buffer's worth, never more.
    const uint32_t Delivered = std::min(ScanCount, ScansPerRead);
    // A scan whose time stamp cannot be converted is left out alone; the others close up in
    // front, so what follows sees only good scans.
    uint32_t Timestamps[ScansPerRead];
    uint32_t Good = 0;
    for (uint32_t I = 0; I < Delivered; ++I) {
        if (TryTicksToMicroseconds(FScanBuffer[I].Ticks, Timestamps[Good])) {
            FScanBuffer[Good++] = FScanBuffer[I];
        } else if (FSkippedScans++ == 0) {
            Result.Lines.push_back(SkippedScanLine(FScanBuffer[I].Ticks));
        }
    }
    NoteGoodRead(Good > 0 ? std::optional(Timestamps[0]) : std::nullopt, Result);
    // What the read brought beyond the limit is not part of the run.
    if (FScanLimit > 0)
        Good = static_cast<uint32_t>(std::min<uint64_t>(Good, FScanLimit - FRowsProduced));
    if (Good == 0)
        return;

    // Counted before the hand-over: rows that cannot be queued, or that come after the file
    // failed, are rows the file lacks.
    FRowsProduced += Good;
    if (LogThread && !FLogFailed) {
        std::vector<std::string> Rows(Good);
        for (uint32_t I = 0; I < Good; ++I)
            AppendCsvRow(Rows[I], Timestamps[I], FScanBuffer[I].Volts0, FScanBuffer[I].Volts1,
                         DecimalSeparator);
        // One text per tick, or per few ticks: the writer writes it with one write, so a tick's
        // rows stay together. A part that is full ends between two rows.
        uint32_t First = 0;
        if (FPartSizeLimit > 0) {
            for (uint32_t I = 0; I < Good; ++I) {
                const uint64_t Limit = std::max(FPartSizeLimit, FSizeRetryAt);
                if (FPartRows > 0 && FPartBytes + Rows[I].size() > Limit) {
                    // The part may end before the first row of this read, with nothing of it.
                    if (I > First)
                        AppendRows(JoinRows(Rows, First, I), I - First, Timestamps[I - 1], true);
                    First = I;
                    SwitchPart(DecimalSeparator);
                }
                FPartBytes += Rows[I].size();
                ++FPartRows;
            }
        } else {
            FPartRows += Good;
        }
        AppendRows(JoinRows(Rows, First, Good), Good - First, Timestamps[Good - 1], false);
    } else if (LogThread && FOnRows) {
        // The file takes no more rows (a full disk), but whoever else gets them still does:
        // first what was waiting for the writer, then these.
        QueuePending();
        std::string Text;
        for (uint32_t I = 0; I < Good; ++I)
            AppendCsvRow(Text, Timestamps[I], FScanBuffer[I].Volts0, FScanBuffer[I].Volts1,
                         DecimalSeparator);
        FOnRows(Text, Good);
    }
    FAnyScan = true;
    LastReading = {Timestamps[Good - 1], FScanBuffer[Good - 1].Volts0,
                   FScanBuffer[Good - 1].Volts1};
    Result.Scans = std::span<const TScanRecord>(FScanBuffer.data(), Good);
}

void TAcquisition::NoteFailedRead(uint32_t Status, TTickResult& Result) {
    ++FFailedReads;
    FLastFailedStatus = Status;
    const uint64_t Now = FClock();
    if (!FFailingSince) {
        FFailingSince = Now;
        return;
    }
    const auto Limit = std::chrono::nanoseconds(SilenceLimit).count();
    if (!FSilentReported && Now - *FFailingSince >= static_cast<uint64_t>(Limit)) {
        FSilentReported = true;
        Result.Lines.push_back(SilentDeviceLine(
            FAnyScan ? std::optional(LastReading.Timestamp) : std::nullopt, Status));
    }
}

void TAcquisition::NoteGoodRead(std::optional<uint32_t> FirstTimestamp, TTickResult& Result) {
    FFailingSince.reset();
    if (!FSilentReported)
        return;
    FSilentReported = false;
    // The first scan of this read if it brought any, otherwise the latest the run has.
    Result.Lines.push_back(DataAgainLine(FirstTimestamp.value_or(LastReading.Timestamp)));
}

void TAcquisition::AppendRows(std::string Text, uint64_t Rows, uint32_t LastTimestamp, bool Last) {
    if (Rows == 0)
        return;
    if (FTicksPerText <= 1) {
        Queue(std::move(Text), Rows, LastTimestamp);
        return;
    }
    FPending += Text;
    FPendingRows += Rows;
    FPendingTimestamp = LastTimestamp;
    // A part that ends here hands over what it has, whatever the tick count.
    if (Last || ++FPendingTicks >= FTicksPerText || LimitReached())
        QueuePending();
}

bool TAcquisition::NextPart(char DecimalSeparator) {
    if (!LogThread || FLogFailed || FPartRows == 0)
        return false;
    return SwitchPart(DecimalSeparator);
}

bool TAcquisition::SwitchPart(char DecimalSeparator) {
    std::unique_ptr<TLogStream> Next = FOpenNextPart ? FOpenNextPart() : nullptr;
    if (!Next) {
        // Tried again once the part has grown by another limit's worth, not at every row.
        FSizeRetryAt = FPartBytes + FPartSizeLimit;
        return false;
    }
    QueuePending();
    TQueuedText Change;
    Change.Closes = TFinishedPart{FLogFileName, FPartRows, Next->FileName()};
    FLogFileName = Next->FileName();
    LogThread->AddNextFile(std::move(Next));
    FUnwritten.push_back(std::move(Change));
    ++FQueuedTexts;
    ++FPartNumber;
    FPartRows = 0;
    FSizeRetryAt = 0;
    std::string Header = CsvHeader(DecimalSeparator);
    FPartBytes = Header.size();
    Queue(std::move(Header), 0, 0);
    return true;
}

std::vector<TFinishedPart> TAcquisition::TakeFinishedParts() {
    if (LogThread)
        Settle(LogThread->TextsWritten());
    else if (FClosingLog)
        Settle(FClosingLog->TextsWritten());
    return std::exchange(FFinishedParts, {});
}

void TAcquisition::Queue(std::string Text, uint64_t Rows, uint32_t LastTimestamp) {
    const uint64_t Bytes = Text.size();
    if (Rows > 0 && FOnRows)
        FOnRows(Text, Rows);
    LogThread->Add(std::move(Text));
    FUnwritten.push_back({Rows, Bytes, LastTimestamp});
    ++FQueuedTexts;
}

void TAcquisition::QueuePending() {
    if (FPendingRows > 0 && LogThread && !FLogFailed)
        Queue(std::move(FPending), FPendingRows, FPendingTimestamp);
    else if (FPendingRows > 0 && FOnRows)
        FOnRows(FPending, FPendingRows);
    FPending.clear();
    FPendingRows = 0;
    FPendingTicks = 0;
}

void TAcquisition::Settle(uint64_t TextsWritten) {
    while (FTextsSettled < TextsWritten && !FUnwritten.empty()) {
        TQueuedText& Text = FUnwritten.front();
        if (Text.Closes)
            FFinishedParts.push_back(std::move(*Text.Closes));
        FBytesWritten += Text.Bytes;
        if (Text.Rows > 0) {
            FRowsWritten += Text.Rows;
            FLastTimestampWritten = Text.LastTimestamp;
        }
        FUnwritten.pop_front();
        ++FTextsSettled;
    }
}

void TAcquisition::CheckWriter(TTickResult& Result) {
    Settle(LogThread->TextsWritten());
    if (!FLogFailed) {
        if (const std::optional<TLogFailure> Failure = LogThread->Failure()) {
            FLogFailed = true;
            Settle(Failure->TextsWritten);
            if (ReaderLeft(Failure->Error))
                FReaderGone = true;
            else
                Result.Lines.push_back(
                    LogWriteFailedLine(Failure->Error, FLastTimestampWritten, FLogFileName));
        }
    }
    Result.ReaderGone = FReaderGone;
}

bool TAcquisition::ReaderLeft(const TErrorInfo& Error) const {
    return FReaderMayLeave && Error.SystemError == EPIPE;
}

TStopResult TAcquisition::Stop() {
    TStopResult Result;
    Result.Status = FCalls.BulkContinuousEnd(FDeviceIndex, &Result.IOStatus);
    Result.FailedReads = FFailedReads;
    Result.LastFailedStatus = FLastFailedStatus;
    Result.SkippedScans = FSkippedScans;
    Result.UnreportedErrors = FUnreportedErrors;
    Result.LastUnreportedError = FLastUnreportedError;
    FRunning = false;
    FSilentReported = false;

    FOutcome = {};
    ReleaseLog();
    return Result;
}

void TAcquisition::ReleaseLog() {
    if (!LogThread)
        return;
    try {
        QueuePending();
    } catch (...) {
        // Rows that cannot be handed over are counted as the rows the file lacks.
    }
    FOutcome.FileName = FLogFileName;
    // The writer goes on alone: it writes the backlog and then closes the file.
    FClosingLog = std::move(LogThread);
    FClosingLog->RequestStop();
}

bool TAcquisition::WaitLogClosed(std::chrono::milliseconds Limit) {
    if (!FClosingLog)
        return true;
    if (!FClosingLog->WaitUntilEnded(Limit))
        return false;
    FinishLog();
    return true;
}

TLogBacklog TAcquisition::Backlog() const {
    TLogBacklog Backlog;
    const TLogThread* Writer = FClosingLog ? FClosingLog.get() : LogThread.get();
    if (!Writer)
        return Backlog;
    const uint64_t Written = Writer->TextsWritten();
    uint64_t Index = FTextsSettled;
    for (const TQueuedText& Text : FUnwritten)
        if (Index++ >= Written)
            Backlog.Rows += Text.Rows;
    Backlog.Bytes = Writer->Backlog().Bytes;
    return Backlog;
}

void TAcquisition::AbandonLog() noexcept {
    if (!FClosingLog)
        return;
    FClosingLog->Abandon();
    Settle(FClosingLog->TextsWritten());
    FOutcome.Abandoned = true;
    for (const TQueuedText& Text : FUnwritten)
        FOutcome.RowsDropped += Text.Rows;
    FinishLog();
}

void TAcquisition::FinishLog() {
    Settle(FClosingLog->TextsWritten());
    if (const std::optional<TLogFailure> Failure = FClosingLog->Failure()) {
        Settle(Failure->TextsWritten);
        if (ReaderLeft(Failure->Error)) {
            FOutcome.ReaderGone = true;
        } else {
            FOutcome.Failure = Failure->Error;
            FOutcome.FailureReported = FLogFailed;
        }
    }
    // The worker has ended (or was given up on), so this does not wait.
    FClosingLog.reset();
    FOutcome.RowsLost = FRowsProduced - FRowsWritten;
    FOutcome.LastTimestampInFile = FLastTimestampWritten;
}

void TAcquisition::CloseLogWithoutDevice(std::chrono::milliseconds Limit) noexcept {
    try {
        FRunning = false;
        if (LogThread) {
            FOutcome = {};
            ReleaseLog();
        }
        if (!WaitLogClosed(Limit))
            AbandonLog();
    } catch (...) {
        // The program is ending: nothing left to tell anybody beyond what the outcome says.
    }
}

TStopResult TAcquisition::StopAndClose(std::chrono::milliseconds Limit) noexcept {
    TStopResult Result;
    try {
        if (FRunning)
            Result = Stop();
        if (!WaitLogClosed(Limit))
            AbandonLog();
    } catch (...) {
        // Shutting down: nothing left to tell anybody.
    }
    return Result;
}
