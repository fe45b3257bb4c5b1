#include "run/RunLog.h"

#include "core/CsvFormat.h"
#include "run/RunMessages.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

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

} // namespace

TRunLog::TRunLog(TLogErrorSink OnWriterError) : FOnWriterError(std::move(OnWriterError)) {}

void TRunLog::Open(const TStartOptions& Options, std::unique_ptr<TLogStream> Stream) {
    FSettings = {std::max<uint32_t>(Options.TicksPerText, 1), Options.ReaderMayLeave,
                 Options.PartSizeLimit, Options.OpenNextPart, Options.OnRows};
    FBooks = {};

    FLogThread.reset();
    if (Stream) {
        FFileName = Stream->FileName();
        FLogThread = std::make_unique<TLogThread>(std::move(Stream), FOnWriterError);
    } else if (Options.Naming == TLogNaming::Timestamped) {
        // Created before any device call, so the file exists whatever the device then answers.
        std::unique_ptr<TLogStream> New = CreateTimestampedLog(Options.LocalTime);
        FFileName = New->FileName();
        FLogThread = std::make_unique<TLogThread>(std::move(New), FOnWriterError);
    } else {
        FFileName =
            ChooseLogFileName(Options.Naming, Options.GivenName, Options.LocalTime, FileExists);
        if (!FFileName.empty())
            FLogThread = std::make_unique<TLogThread>(FFileName, FOnWriterError);
    }
    if (!FLogThread)
        return;
    try {
        FLogThread->SetSyncInterval(Options.SyncInterval);
        std::string Header = CsvHeader(Options.DecimalSeparator);
        FBooks.PartBytes = Header.size();
        Queue(std::move(Header), 0, 0);
    } catch (...) {
        FLogThread.reset();
        throw;
    }
}

void TRunLog::Add(std::span<const TScanRecord> Scans, std::span<const uint32_t> Timestamps,
                  char DecimalSeparator, bool HandOver) {
    const uint32_t Good = static_cast<uint32_t>(Scans.size());
    // Counted before the hand-over: rows that cannot be queued, or that come after the file
    // failed, are rows the file lacks.
    FBooks.RowsGiven += Good;
    if (FLogThread && !FBooks.Failed) {
        std::vector<std::string> Rows(Good);
        for (uint32_t I = 0; I < Good; ++I)
            AppendCsvRow(Rows[I], Timestamps[I], Scans[I].Volts0, Scans[I].Volts1,
                         DecimalSeparator);
        // One text per tick, or per few ticks: the writer writes it with one write, so a tick's
        // rows stay together. A part that is full ends between two rows.
        uint32_t First = 0;
        if (FSettings.PartSizeLimit > 0) {
            for (uint32_t I = 0; I < Good; ++I) {
                const uint64_t Limit = std::max(FSettings.PartSizeLimit, FBooks.SizeRetryAt);
                if (FBooks.PartRows > 0 && FBooks.PartBytes + Rows[I].size() > Limit) {
                    // The part may end before the first row of this read, with nothing of it.
                    if (I > First)
                        AppendRows(JoinRows(Rows, First, I), I - First, Timestamps[I - 1], true);
                    First = I;
                    SwitchPart(DecimalSeparator);
                }
                FBooks.PartBytes += Rows[I].size();
                ++FBooks.PartRows;
            }
        } else {
            FBooks.PartRows += Good;
        }
        AppendRows(JoinRows(Rows, First, Good), Good - First, Timestamps[Good - 1], HandOver);
    } else if (FLogThread && FSettings.OnRows) {
        // The file takes no more rows (a full disk), but whoever else gets them still does:
        // first what was waiting for the writer, then these.
        QueuePending();
        std::string Text;
        for (uint32_t I = 0; I < Good; ++I)
            AppendCsvRow(Text, Timestamps[I], Scans[I].Volts0, Scans[I].Volts1, DecimalSeparator);
        FSettings.OnRows(Text, Good);
    }
}

void TRunLog::AppendRows(std::string Text, uint64_t Rows, uint32_t LastTimestamp, bool HandOver) {
    if (Rows == 0)
        return;
    if (FSettings.TicksPerText <= 1) {
        Queue(std::move(Text), Rows, LastTimestamp);
        return;
    }
    FBooks.Pending += Text;
    FBooks.PendingRows += Rows;
    FBooks.PendingTimestamp = LastTimestamp;
    // A part that ends here hands over what it has, whatever the tick count.
    if (HandOver || ++FBooks.PendingTicks >= FSettings.TicksPerText)
        QueuePending();
}

bool TRunLog::NextPart(char DecimalSeparator) {
    if (!FLogThread || FBooks.Failed || FBooks.PartRows == 0)
        return false;
    return SwitchPart(DecimalSeparator);
}

bool TRunLog::SwitchPart(char DecimalSeparator) {
    std::unique_ptr<TLogStream> Next = FSettings.OpenNextPart ? FSettings.OpenNextPart() : nullptr;
    if (!Next) {
        // Tried again once the part has grown by another limit's worth, not at every row.
        FBooks.SizeRetryAt = FBooks.PartBytes + FSettings.PartSizeLimit;
        return false;
    }
    QueuePending();
    TQueuedText Change;
    Change.Closes = TFinishedPart{FFileName, FBooks.PartRows, Next->FileName()};
    FFileName = Next->FileName();
    FLogThread->AddNextFile(std::move(Next));
    FBooks.Unwritten.push_back(std::move(Change));
    ++FQueuedTexts;
    ++FBooks.PartNumber;
    FBooks.PartRows = 0;
    FBooks.SizeRetryAt = 0;
    std::string Header = CsvHeader(DecimalSeparator);
    FBooks.PartBytes = Header.size();
    Queue(std::move(Header), 0, 0);
    return true;
}

std::vector<TFinishedPart> TRunLog::TakeFinishedParts() {
    if (FLogThread)
        Settle(FLogThread->TextsWritten());
    else if (FClosingLog)
        Settle(FClosingLog->TextsWritten());
    return std::exchange(FBooks.FinishedParts, {});
}

void TRunLog::Queue(std::string Text, uint64_t Rows, uint32_t LastTimestamp) {
    const uint64_t Bytes = Text.size();
    if (Rows > 0 && FSettings.OnRows)
        FSettings.OnRows(Text, Rows);
    FLogThread->Add(std::move(Text));
    FBooks.Unwritten.push_back({Rows, Bytes, LastTimestamp});
    ++FQueuedTexts;
}

void TRunLog::QueuePending() {
    if (FBooks.PendingRows > 0 && FLogThread && !FBooks.Failed)
        Queue(std::move(FBooks.Pending), FBooks.PendingRows, FBooks.PendingTimestamp);
    else if (FBooks.PendingRows > 0 && FSettings.OnRows)
        FSettings.OnRows(FBooks.Pending, FBooks.PendingRows);
    FBooks.Pending.clear();
    FBooks.PendingRows = 0;
    FBooks.PendingTicks = 0;
}

void TRunLog::Settle(uint64_t TextsWritten) {
    while (FBooks.TextsSettled < TextsWritten && !FBooks.Unwritten.empty()) {
        TQueuedText& Text = FBooks.Unwritten.front();
        if (Text.Closes)
            FBooks.FinishedParts.push_back(std::move(*Text.Closes));
        FBooks.BytesWritten += Text.Bytes;
        if (Text.Rows > 0) {
            FBooks.RowsWritten += Text.Rows;
            FBooks.LastTimestampWritten = Text.LastTimestamp;
        }
        FBooks.Unwritten.pop_front();
        ++FBooks.TextsSettled;
    }
}

void TRunLog::Check(TTickResult& Result) {
    if (!FLogThread)
        return;
    Settle(FLogThread->TextsWritten());
    if (!FBooks.Failed) {
        if (const std::optional<TLogFailure> Failure = FLogThread->Failure()) {
            FBooks.Failed = true;
            Settle(Failure->TextsWritten);
            if (ReaderLeft(Failure->Error))
                FBooks.ReaderGone = true;
            else
                Result.Lines.push_back(
                    LogWriteFailedLine(Failure->Error, FBooks.LastTimestampWritten, FFileName));
        }
    }
    Result.ReaderGone = FBooks.ReaderGone;
}

bool TRunLog::ReaderLeft(const TErrorInfo& Error) const {
    return FSettings.ReaderMayLeave && Error.SystemError == EPIPE;
}

void TRunLog::Release() {
    FOutcome = {};
    if (!FLogThread)
        return;
    try {
        QueuePending();
    } catch (...) {
        // Rows that cannot be handed over are counted as the rows the file lacks.
    }
    FOutcome.FileName = FFileName;
    // The writer goes on alone: it writes the backlog and then closes the file.
    FClosingLog = std::move(FLogThread);
    FClosingLog->RequestStop();
}

bool TRunLog::WaitClosed(std::chrono::milliseconds Limit) {
    if (!FClosingLog)
        return true;
    if (!FClosingLog->WaitUntilEnded(Limit))
        return false;
    Finish();
    return true;
}

TLogBacklog TRunLog::Backlog() const {
    TLogBacklog Backlog;
    const TLogThread* Writer = FClosingLog ? FClosingLog.get() : FLogThread.get();
    if (!Writer)
        return Backlog;
    const uint64_t Written = Writer->TextsWritten();
    uint64_t Index = FBooks.TextsSettled;
    for (const TQueuedText& Text : FBooks.Unwritten)
        if (Index++ >= Written)
            Backlog.Rows += Text.Rows;
    Backlog.Bytes = Writer->Backlog().Bytes;
    return Backlog;
}

void TRunLog::Abandon() noexcept {
    if (!FClosingLog)
        return;
    FClosingLog->Abandon();
    Settle(FClosingLog->TextsWritten());
    FOutcome.Abandoned = true;
    for (const TQueuedText& Text : FBooks.Unwritten)
        FOutcome.RowsDropped += Text.Rows;
    Finish();
}

void TRunLog::Finish() {
    Settle(FClosingLog->TextsWritten());
    if (const std::optional<TLogFailure> Failure = FClosingLog->Failure()) {
        Settle(Failure->TextsWritten);
        if (ReaderLeft(Failure->Error)) {
            FOutcome.ReaderGone = true;
        } else {
            FOutcome.Failure = Failure->Error;
            FOutcome.FailureReported = FBooks.Failed;
        }
    }
    // The worker has ended (or was given up on), so this does not wait.
    FClosingLog.reset();
    FOutcome.RowsLost = FBooks.RowsGiven - FBooks.RowsWritten;
    FOutcome.LastTimestampInFile = FBooks.LastTimestampWritten;
}
