#include "run/Acquisition.h"

#include "core/CsvFormat.h"
#include "run/RunMessages.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

uint64_t SteadyNanoseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// How long the destructor waits for a log that will not close before giving up on it.
constexpr std::chrono::seconds ShutdownLimit{5};

} // namespace

TAcquisition::TAcquisition(const TVordaxLibrary& Library, TLogErrorSink OnWriterError, TClock Clock)
    : FOwnCalls(std::make_unique<TLibraryCalls>(Library)), FCalls(*FOwnCalls),
      FClock(Clock ? std::move(Clock) : TClock(SteadyNanoseconds)), FLog(std::move(OnWriterError)) {
}

TAcquisition::TAcquisition(TLibraryCalls& Calls, TLogErrorSink OnWriterError, TClock Clock)
    : FCalls(Calls), FClock(Clock ? std::move(Clock) : TClock(SteadyNanoseconds)),
      FLog(std::move(OnWriterError)) {}

TAcquisition::~TAcquisition() {
    // A caller can go without a Stop (a program shut down from outside): the device must not keep
    // acquiring and nothing queued may be lost, but a file that no longer takes anything must
    // not keep the program from ending either.
    StopAndClose(ShutdownLimit);
    FLog.CloseNow();
}

TStartResult TAcquisition::Start(const TStartOptions& Options, std::unique_ptr<TLogStream> Stream) {
    if (FRunning)
        throw std::logic_error("A run is already active");
    if (FLog.Closing())
        throw std::logic_error("The log of the last run is still being written");
    FDeviceIndex = static_cast<uint32_t>(Options.DeviceIndex);
    FScanLimit = Options.ScanLimit;
    FRun = {};
    FLog.Open(Options, std::move(Stream));

    TStartResult Result;
    try {
        FCalls.ClearFIFO(FDeviceIndex, 0);

        // An item index of -1 (no selection) gives the code 0xFF.
        FRangeConfig[0] = static_cast<uint8_t>(Options.AD0RangeIndex);
        FRangeConfig[1] = static_cast<uint8_t>(Options.AD1RangeIndex);
        uint32_t ConfigSize = sizeof FRangeConfig;
        if (const uint32_t Status = FCalls.SetConfig(FDeviceIndex, FRangeConfig, &ConfigSize))
            Result = {TStartFailure::SetConfig, Status};
        else if (const uint32_t Status =
                     FCalls.RingStart(FDeviceIndex, RingBufferSize, PacketCount))
            Result = {TStartFailure::RingStart, Status};
    } catch (...) {
        FLog.CloseNow();
        throw;
    }

    if (Result.Failure != TStartFailure::None) {
        // The writer writes the queued header and closes the file before this returns.
        FLog.CloseNow();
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
        if (!FRun.ErrorReported) {
            FRun.ErrorReported = true;
            Result.Error = std::move(Error);
        } else {
            ++FRun.UnreportedErrors;
            FRun.LastUnreportedError = std::move(Error.Message);
        }
    }
    Result.LimitReached = LimitReached();
    if (!Result.Read) {
        try {
            Result.HostLost = FCalls.HostLost();
        } catch (...) {
            // Out of memory for the text: the next tick looks again.
        }
    }
    return Result;
}

void TAcquisition::ReadScans(char DecimalSeparator, TTickResult& Result) {
    std::fill(FScanBuffer.begin(), FScanBuffer.end(), TScanRecord{});
    uint32_t ScanCount = ScansPerRead;
    const uint32_t Status =
        FCalls.ReadData(FDeviceIndex, FRangeConfig, &ScanCount, FScanBuffer.data(), ReadTimeout);
    FLog.Check(Result);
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
        } else if (FRun.SkippedScans++ == 0) {
            Result.Lines.push_back(SkippedScanLine(FScanBuffer[I].Ticks));
        }
    }
    NoteGoodRead(Good > 0 ? std::optional(Timestamps[0]) : std::nullopt, Result);
    // What the read brought beyond the limit is not part of the run.
    if (FScanLimit > 0)
        Good = static_cast<uint32_t>(std::min<uint64_t>(Good, FScanLimit - FRun.RowsProduced));
    if (Good == 0)
        return;

    FRun.RowsProduced += Good;
    // The run's last scan hands over whatever rows are still gathered for the writer.
    FLog.Add(std::span<const TScanRecord>(FScanBuffer.data(), Good),
             std::span<const uint32_t>(Timestamps, Good), DecimalSeparator, LimitReached());
    FRun.AnyScan = true;
    FLastReading = {Timestamps[Good - 1], FScanBuffer[Good - 1].Volts0,
                    FScanBuffer[Good - 1].Volts1};
    Result.Scans = std::span<const TScanRecord>(FScanBuffer.data(), Good);
}

void TAcquisition::NoteFailedRead(uint32_t Status, TTickResult& Result) {
    ++FRun.FailedReads;
    FRun.LastFailedStatus = Status;
    const uint64_t Now = FClock();
    if (!FRun.FailingSince) {
        FRun.FailingSince = Now;
        return;
    }
    const auto Limit = std::chrono::nanoseconds(SilenceLimit).count();
    if (!FRun.SilentReported && Now - *FRun.FailingSince >= static_cast<uint64_t>(Limit)) {
        FRun.SilentReported = true;
        Result.Lines.push_back(SilentDeviceLine(
            FRun.AnyScan ? std::optional(FLastReading.Timestamp) : std::nullopt, Status));
    }
}

void TAcquisition::NoteGoodRead(std::optional<uint32_t> FirstTimestamp, TTickResult& Result) {
    FRun.FailingSince.reset();
    if (!FRun.SilentReported)
        return;
    FRun.SilentReported = false;
    // The first scan of this read if it brought any, otherwise the latest the run has.
    Result.Lines.push_back(DataAgainLine(FirstTimestamp.value_or(FLastReading.Timestamp)));
}

TStopResult TAcquisition::Stop() {
    TStopResult Result;
    Result.Status = FCalls.BulkContinuousEnd(FDeviceIndex, &Result.IOStatus);
    EndRun(Result);
    FLog.Release();
    return Result;
}

void TAcquisition::EndRun(TStopResult& Result) noexcept {
    Result.FailedReads = FRun.FailedReads;
    Result.LastFailedStatus = FRun.LastFailedStatus;
    Result.SkippedScans = FRun.SkippedScans;
    Result.UnreportedErrors = FRun.UnreportedErrors;
    Result.LastUnreportedError = FRun.LastUnreportedError;
    FRunning = false;
    FRun.SilentReported = false;
}

TStopResult TAcquisition::EndLost() noexcept {
    TStopResult Result;
    Result.Status = HostedFailureStatus;
    EndRun(Result);
    try {
        FLog.Release();
    } catch (...) {
        // Nothing more can be handed to a writer that cannot take it; the outcome tells.
    }
    return Result;
}

void TAcquisition::CloseLogWithoutDevice(std::chrono::milliseconds Limit) noexcept {
    try {
        FRunning = false;
        // A log already closing keeps the outcome it has begun.
        if (FLog.LogThread())
            FLog.Release();
        if (!FLog.WaitClosed(Limit))
            FLog.Abandon();
    } catch (...) {
        // The program is ending: nothing left to tell anybody beyond what the outcome says.
    }
}

TStopResult TAcquisition::StopAndClose(std::chrono::milliseconds Limit) noexcept {
    TStopResult Result;
    try {
        if (FRunning)
            Result = Stop();
        if (!FLog.WaitClosed(Limit))
            FLog.Abandon();
    } catch (...) {
        // Shutting down: nothing left to tell anybody.
    }
    return Result;
}
