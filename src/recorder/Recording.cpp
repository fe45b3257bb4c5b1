#include "Recording.h"

#include "Acquisition.h"
#include "Console.h"
#include "DeviceDiscovery.h"
#include "HangWatch.h"
#include "ProgressText.h"
#include "RunMessages.h"
#include "RunStatus.h"
#include "StopRequests.h"
#include "SystemError.h"
#include "Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window's read period.
constexpr auto TickPeriod = 15ms;
// Ticks whose rows reach the writer together (see StartOptions).
constexpr uint32_t TicksPerText = 6;
// The progress line is redrawn no more often than this.
constexpr auto ProgressPeriod = 250ms;
// Scans per second are counted over about this long.
constexpr auto RateSpan = 1s;
// While the log closes: how long each wait for it lasts before signals are looked at again, and
// after how long the user is told what is still to be written.
constexpr auto CloseWaitStep = 50ms;
constexpr auto BacklogAfter = 1s;

const char* const StandardOutputName = "standard output";

// The error's text with the system's reason, e.g. "Cannot create file x.csv: Permission denied".
std::string Describe(const Exception& Error) {
    if (Error.SystemError() == 0)
        return Error.Message();
    return Error.Message() + ": " + SystemErrorText(Error.SystemError());
}

std::string Rows(uint64_t Count) {
    return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}

// How long a program whose library call hangs gives its log to close before it gives up on it.
constexpr auto RescueLogLimit = 5s;

std::vector<TDeviceEntry> Discover(TLibraryCalls& Library) {
    std::vector<TDeviceEntry> Devices;
    DiscoverDevices(Library, [&](const TDeviceEntry& Entry) { Devices.push_back(Entry); });
    return Devices;
}

class TRecording {
  public:
    TRecording(const TVordaxLibrary& Library, const TRecorderOptions& Options,
               const TRecorderIO& IO)
        : FOptions(Options), FIO(IO), FLibrary(Library),
          FConsole(IO.Messages, ShowsProgress(Options, IO), IO.MessagesAreTerminal),
          FCalls(Library), FWatch(
                               FCalls, [this](const TLibraryCalls::TInside& Hung) { Rescue(Hung); },
                               FRequests.Handle()),
          // The writer's failure is told by the next read, among the lines of the run.
          FAcquisition(FCalls, [](const TErrorInfo&) {}) {}

    TExitStatus Run();

  private:
    static bool ShowsProgress(const TRecorderOptions& Options, const TRecorderIO& IO);
    void Error(const std::string& Text) { FConsole.Line(FIO.ProgramName + ": " + Text); }
    void Lines(const std::vector<std::string>& Texts) {
        for (const std::string& Text : Texts)
            FConsole.Line(Text);
    }
    std::optional<uint32_t> ChooseDevice();
    TStartOptions StartOptions(uint32_t Device) const;
    std::unique_ptr<TLogStream> OpenLog() const;
    // Reads every 15 ms until a signal, the end of -t or -n, or the reader of the log leaving.
    void ReadUntilTheEnd();
    // One read; true when it ends the reading.
    bool Tick(TClock::time_point Now);
    void ShowProgress(TClock::time_point Now);
    TExitStatus StopAndClose();
    void WaitForTheLog();
    // Whether a request to stop (a signal) has arrived since the last look; never waits.
    bool StopRequestArrived();
    // A library call does not return after the stop was asked for: save the log and end.
    [[noreturn]] void Rescue(const TLibraryCalls::TInside& Hung);

    const TRecorderOptions& FOptions;
    const TRecorderIO& FIO;
    const TVordaxLibrary& FLibrary;
    TConsole FConsole;
    TStopRequests FRequests;
    TWaiter FWaiter;
    TLibraryCalls FCalls;
    // Before the acquisition, so that it still watches while the acquisition ends.
    THangWatch FWatch;
    TAcquisition FAcquisition;
    // Asked once: a program without an event loop never sees the system locale change, so this
    // is the symbol the window would use for every number of the same run, at a fraction of
    // the cost of asking at every read.
    char FDecimalSeparator = '.';
    TClock::time_point FStarted;
    std::optional<TClock::time_point> FDeadline;
    // An error of the periodic read that it could not handle itself came up.
    bool FReadFailed = false;
    TClock::time_point FLastProgress;
    // Scans taken by the moment of each of the last redraws, for the rate.
    std::deque<std::pair<TClock::time_point, uint64_t>> FSamples;
};

bool TRecording::ShowsProgress(const TRecorderOptions& Options, const TRecorderIO& IO) {
    if (Options.Progress != TProgressMode::Auto)
        return Options.Progress == TProgressMode::Always;
    // A line redrawn in place would be torn up by rows going to the same terminal.
    const bool RowsOnTheTerminal = Options.Output == "-" && IO.OutputIsTerminal;
    return IO.MessagesAreTerminal && !RowsOnTheTerminal;
}

TExitStatus TRecording::Run() {
    const std::optional<uint32_t> Device = ChooseDevice();
    if (!Device)
        return TExitStatus::NoDevice;

    FConsole.Line(StartingLine());
    FDecimalSeparator = FIO.DecimalSeparator();
    TStartResult Started;
    try {
        Started = FAcquisition.Start(StartOptions(*Device), OpenLog());
    } catch (const EStreamError& Failure) {
        std::string Text = Describe(Failure);
        if (Failure.SystemError() == EEXIST)
            Text += "; --force replaces it";
        Error(Text);
        return TExitStatus::LogFailed;
    }
    if (Started.Failure != TStartFailure::None) {
        FConsole.Line(StartFailureLine(Started));
        return TExitStatus::DeviceRefused;
    }
    FStarted = TClock::now();
    if (FOptions.Duration) {
        FDeadline = FStarted + *FOptions.Duration;
        // Due then even if a library call holds the reading loop.
        FWatch.StopDueAt(*FDeadline);
    }
    FSamples.emplace_back(FStarted, 0);
    FConsole.Line(StartedLine());

    ReadUntilTheEnd();
    return StopAndClose();
}

std::optional<uint32_t> TRecording::ChooseDevice() {
    const std::vector<TDeviceEntry> Devices = Discover(FCalls);
    if (Devices.empty()) {
        Error("no supported device found");
        return std::nullopt;
    }
    if (!FOptions.Device)
        return Devices.front().Index; // the window selects the first entry
    for (const TDeviceEntry& Entry : Devices)
        if (Entry.Index == *FOptions.Device)
            return Entry.Index;
    Error("no supported device at index " + std::to_string(*FOptions.Device) +
          " (--list shows those there are)");
    return std::nullopt;
}

TStartOptions TRecording::StartOptions(uint32_t Device) const {
    TStartOptions Options;
    Options.DeviceIndex = static_cast<int32_t>(Device);
    // A log of the recorder's own opening (OpenLog) goes to Start as its stream; only the
    // time-stamped one is left to Start.
    Options.Naming = FOptions.NoLog || FOptions.Output ? TLogNaming::None : TLogNaming::Timestamped;
    Options.LocalTime = FIO.LocalTime();
    Options.AD0RangeIndex = FOptions.Range0;
    Options.AD1RangeIndex = FOptions.Range1;
    Options.DecimalSeparator = FDecimalSeparator;
    Options.ScanLimit = FOptions.Scans;
    Options.ReaderMayLeave = FOptions.Output == "-";
    // Nobody watches the file grow tick by tick here: handing rows over every sixth tick (90 ms)
    // wakes the writer a sixth as often, and a Stop still hands over everything at once.
    Options.TicksPerText = TicksPerText;
    return Options;
}

std::unique_ptr<TLogStream> TRecording::OpenLog() const {
    if (FOptions.NoLog || !FOptions.Output)
        return nullptr;
    if (*FOptions.Output == "-") {
        // A descriptor of its own, closed with the log; standard output itself stays open.
        return std::make_unique<TLogStream>(TAdoptDescriptor{}, FIO.Output, StandardOutputName);
    }
    // Without --force the file must be new: created in one step that fails if the name exists,
    // so nothing is replaced, not even a file that appears after a look.
    return std::make_unique<TLogStream>(*FOptions.Output, FOptions.Force ? 0x3042 : 0x1042);
}

void TRecording::ReadUntilTheEnd() {
    TClock::time_point Next = FStarted + TickPeriod;
    for (;;) {
        const TClock::time_point Now = TClock::now();
        if (FDeadline && Now >= *FDeadline)
            return;
        if (Now >= Next) {
            if (Tick(Now))
                return;
            // A late tick is not made up for with a burst of reads, as the window's timer does.
            Next += TickPeriod;
            if (Next <= Now)
                Next = Now + TickPeriod;
        }
        const TClock::time_point Until = FDeadline ? std::min(Next, *FDeadline) : Next;
        const TWaitHandle Requests[] = {FRequests.Handle()};
        if (FWaiter.WaitForAny(Requests, Until) == 0 && !FRequests.Take().empty())
            return;
    }
}

bool TRecording::Tick(TClock::time_point Now) {
    const TTickResult Result = FAcquisition.Tick(FDecimalSeparator);
    Lines(Result.Lines);
    if (Result.Error) {
        Error(Result.Error->Message);
        FReadFailed = true;
    }
    // The reader of standard output has had enough: nothing to say, just the end of the run.
    if (Result.ReaderGone || Result.LimitReached)
        return true;
    if (FConsole.ShowsProgress() && Now - FLastProgress >= ProgressPeriod)
        ShowProgress(Now);
    return false;
}

void TRecording::ShowProgress(TClock::time_point Now) {
    FLastProgress = Now;
    const uint64_t Scans = FAcquisition.RowsProduced();
    FSamples.emplace_back(Now, Scans);
    while (FSamples.size() > 2 && FSamples[1].first <= Now - RateSpan)
        FSamples.pop_front();
    const auto& [Then, ScansThen] = FSamples.front();
    const double Seconds = std::chrono::duration<double>(Now - Then).count();

    TProgressState State;
    State.Elapsed = Now - FStarted;
    State.Duration = FOptions.Duration;
    State.Scans = Scans;
    State.ScanLimit = FOptions.Scans;
    State.ScansPerSecond = Seconds > 0 ? double(Scans - ScansThen) / Seconds : 0;
    if (FAcquisition.LogThread)
        State.BytesWritten = FAcquisition.BytesWritten();
    State.FailedReads = FAcquisition.FailedReads();
    if (Scans > 0)
        State.Latest = FAcquisition.LastReading;
    State.DecimalSeparator = FDecimalSeparator;
    FConsole.Progress(ProgressText(State));
}

TExitStatus TRecording::StopAndClose() {
    // From here on a library call that does not return ends the program with the log saved.
    FWatch.StopRequested();
    FConsole.ClearProgress();
    FConsole.Line(StoppingLine());
    const TStopResult Stopped = FAcquisition.Stop();
    Lines(EndLines(Stopped));
    WaitForTheLog();
    const TLogOutcome& Outcome = FAcquisition.LogOutcome();
    Lines(ClosedLines(Outcome, FAcquisition.LastReading.Timestamp));
    if (!Outcome.FileName.empty())
        FConsole.Line(Rows(FAcquisition.RowsWritten()) + " written to " + Outcome.FileName + ".");
    return RunStatus(Stopped, FReadFailed, Outcome);
}

void TRecording::WaitForTheLog() {
    const TClock::time_point Began = TClock::now();
    bool Told = false;
    while (!FAcquisition.WaitLogClosed(CloseWaitStep)) {
        if (StopRequestArrived()) {
            // Asked again: what is still queued is given up, and the program ends at once.
            FAcquisition.AbandonLog();
            return;
        }
        if (!Told && TClock::now() - Began >= BacklogAfter) {
            Told = true;
            FConsole.Line(BacklogText(FAcquisition.Backlog(), FAcquisition.LogOutcome().FileName));
            FConsole.Line("A signal (Ctrl+C) now drops them and ends at once.");
        }
    }
}

bool TRecording::StopRequestArrived() {
    const TWaitHandle Requests[] = {FRequests.Handle()};
    return FWaiter.WaitForAny(Requests, TClock::now()) == 0 && !FRequests.Take().empty();
}

void TRecording::Rescue(const TLibraryCalls::TInside& Hung) {
    // The reading loop is held inside the library: everything it read is handed to the writer,
    // which then gets its time to write it all and close the file.
    const double Ago = std::chrono::duration<double>(TClock::now() - Hung.Since).count();
    const std::tm CalledAt =
        LocalTimeAt(std::chrono::system_clock::now() -
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(TClock::now() -
                                                                                    Hung.Since));
    const bool Logged = FAcquisition.LogThread != nullptr || FAcquisition.LogClosing();
    FAcquisition.CloseLogWithoutDevice(RescueLogLimit);
    FConsole.ClearProgress();
    Error(HungCallLine(Hung.Function, CalledAt, Ago,
                       Logged ? std::optional(FAcquisition.LogOutcome()) : std::nullopt,
                       FAcquisition.RowsWritten()));
    std::_Exit(static_cast<int>(TExitStatus::LibraryHung));
}

} // namespace

TExitStatus ListDevices(const TVordaxLibrary& Library, const TRecorderIO& IO) {
    TLibraryCalls Calls(Library);
    const std::vector<TDeviceEntry> Devices = Discover(Calls);
    if (Devices.empty()) {
        WriteAll(IO.Messages, IO.ProgramName + ": no supported device found\n");
        return TExitStatus::NoDevice;
    }
    std::string Text;
    for (const TDeviceEntry& Entry : Devices)
        Text += Entry.Text + "\n";
    WriteAll(IO.Output, Text);
    return TExitStatus::Done;
}

TExitStatus Record(const TVordaxLibrary& Library, const TRecorderOptions& Options,
                   const TRecorderIO& IO) {
    TRecording Recording(Library, Options, IO);
    return Recording.Run();
}
