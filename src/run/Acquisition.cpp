#include "Acquisition.h"

#include "CsvFormat.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

TAcquisition::TAcquisition(const TVordaxLibrary& Library, TLogErrorSink OnWriterError)
    : FLibrary(Library), FOnWriterError(std::move(OnWriterError)) {}

TAcquisition::~TAcquisition() {
    // A window can be destroyed without a Stop (a program shut down from outside the window): the
    // device must not keep acquiring and nothing queued may be lost.
    if (FRunning)
        Stop();
    LogThread.reset();
}

TStartResult TAcquisition::Start(const TStartOptions& Options) {
    if (FRunning)
        throw std::logic_error("A run is already active");
    FDeviceIndex = static_cast<uint32_t>(Options.DeviceIndex);
    FFailedReads = 0;
    FLastFailedStatus = 0;

    FLogFileName =
        ChooseLogFileName(Options.Naming, Options.GivenName, Options.LocalTime, FileExists);
    LogThread.reset();
    if (!FLogFileName.empty()) {
        // Created before any device call, so the file exists whatever the device then answers.
        LogThread = std::make_unique<TLogThread>(FLogFileName, FOnWriterError);
    }

    TStartResult Result;
    try {
        if (LogThread)
            Queue(CsvHeader(Options.DecimalSeparator));

        FLibrary.VORDAX_ClearFIFO(FDeviceIndex, 0);

        // An item index of -1 (no selection) gives the code 0xFF.
        RangeConfig[0] = static_cast<uint8_t>(Options.AD0RangeIndex);
        RangeConfig[1] = static_cast<uint8_t>(Options.AD1RangeIndex);
        uint32_t ConfigSize = sizeof RangeConfig;
        if (const uint32_t Status = FLibrary.ADC_SetConfig(FDeviceIndex, RangeConfig, &ConfigSize))
            Result = {TStartFailure::SetConfig, Status};
        else if (const uint32_t Status = FLibrary.ADC_BulkContinuousRingStart(
                     FDeviceIndex, RingBufferSize, PacketCount))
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

TTickResult TAcquisition::Tick(char DecimalSeparator) {
    TTickResult Result;
    std::vector<TScanRecord>& ScanBuffer = FScanBuffer;
    std::fill(ScanBuffer.begin(), ScanBuffer.end(), TScanRecord{});
    uint32_t ScanCount = ScansPerRead;
    const uint32_t Status = FLibrary.ADC_ReadData(FDeviceIndex, RangeConfig, &ScanCount,
                                                  ScanBuffer.data(), ReadTimeout);
    if (Status != 0) {
        ++FFailedReads;
        FLastFailedStatus = Status;
        return Result;
    }
    Result.Read = true;
    // A library that claims more than the buffer holds gets the buffer's worth, never more.
    const uint32_t Delivered = std::min(ScanCount, ScansPerRead);
    if (Delivered == 0)
        return Result;

    if (LogThread) {
        std::vector<std::string> Rows(Delivered);
        for (uint32_t I = 0; I < Delivered; ++I) {
            const TScanRecord& Scan = ScanBuffer[I];
            const uint32_t Timestamp = TicksToMicroseconds(Scan.Ticks);
            AppendCsvRow(Rows[I], Timestamp, Scan.Volts0, Scan.Volts1, DecimalSeparator);
            LastReading = {Timestamp, Scan.Volts0, Scan.Volts1};
        }
        // One text per tick: the writer writes it with one write, so a tick's rows stay together.
        Queue(ConcatStrings(Rows));
    } else {
        const TScanRecord& Scan = ScanBuffer[Delivered - 1];
        LastReading = {TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1};
    }
    Result.Scans = std::span<const TScanRecord>(ScanBuffer.data(), Delivered);
    return Result;
}

TStopResult TAcquisition::Stop() {
    TStopResult Result;
    Result.Status = FLibrary.ADC_BulkContinuousEnd(FDeviceIndex, &Result.IOStatus);
    Result.FailedReads = FFailedReads;
    Result.LastFailedStatus = FLastFailedStatus;
    FRunning = false;
    // Waits until the writer has written the whole backlog and closed the file.
    LogThread.reset();
    return Result;
}

void TAcquisition::Queue(std::string Text) {
    LogThread->Add(std::move(Text));
    ++FQueuedTexts;
}
