#pragma once

// The device and log-file side of a run, kept apart from the window so that it needs no toolkit:
// what Start, Stop and the timer's tick do with the device library and the log writer. The window
// owns one TAcquisition and does everything visible itself: the message lines, the control states,
// the timer and the display of the latest reading.
//
// Every member runs on the window's thread. Only the writer's error sink is called on the writer's
// own thread.

#include "LogNaming.h"
#include "LogThread.h"
#include "VordaxApi.h"

#include <cstdint>
#include <ctime>
#include <memory>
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
};

class TAcquisition {
  public:
    static constexpr uint32_t ScansPerRead = 42;
    static constexpr double ReadTimeout = 0.1;
    static constexpr uint32_t RingBufferSize = 0x4000000;
    static constexpr uint32_t PacketCount = 2048;

    // Library must outlive the acquisition. OnWriterError goes to every writer created here.
    explicit TAcquisition(const TVordaxLibrary& Library, TLogErrorSink OnWriterError = {});
    // Ends a run still going (a window destroyed without a Stop) and drains its log; never throws.
    ~TAcquisition();
    TAcquisition(const TAcquisition&) = delete;
    TAcquisition& operator=(const TAcquisition&) = delete;

    // Chooses the log name, creates the writer with the header line, then clears the device's
    // buffer, configures it and starts the continuous acquisition. A configuration or start that
    // fails releases the writer at once, so the file keeps only its header, and leaves the run
    // idle. A file that cannot be created raises EFCreateError before any device call.
    TStartResult Start(const TStartOptions& Options);

    // One read of up to 42 scans: their rows go to the log as one text while a log runs, and the
    // last of them becomes LastReading. A failed read is only counted for the Stop. A time stamp
    // that cannot be converted raises EInvalidOp and queues nothing of this tick.
    TTickResult Tick(char DecimalSeparator);

    // Ends the acquisition, then releases the writer, which first writes everything queued and
    // closes the file. Never throws; the run is idle afterwards whatever the device answered.
    TStopResult Stop();

    bool Running() const { return FRunning; }
    // The file of the current or last logged run; empty when that run kept no log.
    const std::string& LogFileName() const { return FLogFileName; }
    // Texts queued on the writers so far, header lines included.
    uint64_t QueuedTexts() const { return FQueuedTexts; }

    // The state a run shares with the window: the writer of the current run or none, the two
    // range codes sent to the device, and the latest reading (zero at first, never reset).
    std::unique_ptr<TLogThread> LogThread;
    uint8_t RangeConfig[2] = {0, 0};
    TReading LastReading;

  private:
    void Queue(std::string Text);

    std::vector<TScanRecord> FScanBuffer = std::vector<TScanRecord>(ScansPerRead);

    const TVordaxLibrary& FLibrary;
    TLogErrorSink FOnWriterError;
    uint32_t FDeviceIndex = 0xFFFFFFFFu;
    bool FRunning = false;
    std::string FLogFileName;
    uint64_t FQueuedTexts = 0;
    uint64_t FFailedReads = 0;
    uint32_t FLastFailedStatus = 0;
};
