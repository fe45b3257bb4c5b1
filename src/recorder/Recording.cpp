#include "recorder/Recording.h"

#include "cli/Console.h"
#include "cli/Size.h"
#include "core/CsvFormat.h"
#include "platform/ServiceManager.h"
#include "platform/StopRequests.h"
#include "platform/SystemError.h"
#include "platform/Wait.h"
#include "publish/PublishErrors.h"
#include "publish/Publisher.h"
#include "recorder/FreeSpaceWatch.h"
#include "recorder/LogParts.h"
#include "recorder/ProgressText.h"
#include "recorder/RecorderText.h"
#include "recorder/SplitSchedule.h"
#include "run/Acquisition.h"
#include "run/DeviceDiscovery.h"
#include "run/HangRescue.h"
#include "run/HangWatch.h"
#include "run/Ranges.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"

#include <algorithm>
#include <atomic>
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
// How often the parts, the free space, the --on-close commands and the broker are looked after,
// and how often a service manager hears the rows and the part.
constexpr auto HousekeepingPeriod = 250ms;
constexpr auto ServiceStatusPeriod = 5s;
// How long the end of a recording waits for the broker to acknowledge the last rows.
constexpr auto PublishFinishLimit = 5s;

const char* const StandardOutputName = "standard output";

// "90.0 MiB free for run.csv, below --min-free 100.0 MiB"; two sizes that would read the same
// get their bytes as well: "19.5 MiB (20446207 bytes) free ..., below --min-free 19.5 MiB
// (20446208 bytes)".
std::string FreeSpaceText(const TFreeSpaceWatch::TCheck& Space, const std::string& Where) {
    std::string Free = SizeText(Space.Free, '.'), Limit = SizeText(Space.Limit, '.');
    if (Free == Limit && Space.Free != Space.Limit && Space.Limit >= 1024) {
        Free += " (" + std::to_string(Space.Free) + " bytes)";
        Limit += " (" + std::to_string(Space.Limit) + " bytes)";
    }
    return Free + " free on the file system of " + Where +
           (Space.Free < Space.Limit ? ", below" : ", less than twice") + " --min-free " + Limit;
}

std::vector<TDeviceEntry> Discover(TLibraryCalls& Library) {
    std::vector<TDeviceEntry> Devices;
    DiscoverDevices(Library, [&](const TDeviceEntry& Entry) { Devices.push_back(Entry); });
    return Devices;
}

class TRecording {
  public:
    TRecording(const TVordaxLibrary& Library, TLibrarySource* Source,
               const TRecorderOptions& Options, const TRecorderIO& IO)
        : FOptions(Options), FIO(IO), FLibrary(Library),
          FConsole(IO.Messages, ShowsProgress(Options, IO, FService), IO.MessagesAreTerminal),
          FSpace(Options.NoLog || Options.Output == "-" ? std::optional<uint64_t>(0)
                                                        : Options.MinFree,
                 IO.DiskSpace),
          FCalls(Library, Source),
          FWatch(
              FCalls, [this](const TLibraryCalls::TInside& Hung) { Rescue(Hung); },
              FRequests.Handle()),
          // The writer's failure is told by the next read, among the lines of the run.
          FAcquisition(FCalls, [](const TErrorInfo&) {}) {}

    TExitStatus Run();

  private:
    static bool ShowsProgress(const TRecorderOptions& Options, const TRecorderIO& IO,
                              const TServiceManager& Service);
    void Error(const std::string& Text) { FConsole.Line(FIO.ProgramName + ": " + Text); }
    void Lines(const std::vector<std::string>& Texts) {
        for (const std::string& Text : Texts)
            FConsole.Line(Text);
    }
    std::optional<uint32_t> ChooseDevice();
    TStartOptions StartOptions(uint32_t Device);
    std::unique_ptr<TLogStream> OpenLog();
    // Reads every 15 ms until a signal, the end of -t or -n, or the reader of the log leaving.
    void ReadUntilTheEnd();
    // One read; true when it ends the reading.
    bool Tick(TClock::time_point Now);
    void ShowProgress(TClock::time_point Now);
    // Finished parts, the --on-close commands, the broker, the service manager's status.
    void Housekeeping(TClock::time_point Now);
    // True when the recording must end for free space.
    bool CheckFreeSpace();
    // Says what a look at the free space found; true when it is below the limit.
    // Stopping leads the line for a space below the limit ("Stopping", "Not starting").
    bool TellFreeSpace(const TFreeSpaceWatch::TCheck& Space, const std::string& File,
                       const char* Stopping);
    // Moves to the next part when the clock says so.
    void FollowTheClock();
    std::tm LocalNow() const { return FIO.ToLocalTime(FIO.WallClock()); }
    bool StartPublishing();
    void PublishStatus();
    std::string ServiceStatus() const;
    // Reports the parts finished since the last look.
    void TellFinishedParts();
    void FinishParts();
    void WaitForCommands();
    void FinishPublishing();
    TExitStatus StopAndClose();
    // The library's host was lost (a crash, or ended for not answering): the run ends without
    // the end call, its log is closed and one line tells why. Ended: the acquisition has ended.
    TExitStatus EndLost(const THostCrash& Lost, bool Ended);
    void WaitForTheLog();
    // Whether a request to stop (a signal) has arrived since the last look; never waits.
    bool StopRequestArrived();
    // Tells a service manager's watchdog that the program is alive, as often as it asks: from the
    // reading loop, and from every wait of the stop (the log, the broker, the uploads).
    void KeepAlive();
    // A library call does not return after the stop was asked for: save the log and end.
    [[noreturn]] void Rescue(const TLibraryCalls::TInside& Hung);
    // A library call has not returned for a second, with no stop asked for: said at once, on the
    // watch's thread, with the reading loop held.
    void TellStall(const TLibraryCalls::TInside& Stalled);

    const TRecorderOptions& FOptions;
    const TRecorderIO& FIO;
    const TVordaxLibrary& FLibrary;
    // Before the console, which shows no progress line in a service's journal.
    TServiceManager FService;
    TConsole FConsole;
    TFreeSpaceWatch FSpace;
    // A log in parts, or one file with an --on-close command.
    std::optional<TLogParts> FParts;
    std::optional<TSplitSchedule> FSchedule;
    std::unique_ptr<TPublisher> FPublisher;
    std::string FDeviceText;
    std::string FPublishedFile;
    TClock::time_point FLastHousekeeping;
    TClock::time_point FLastAlive;
    TClock::time_point FLastServiceStatus;
    // The recording ended because the disk was getting full.
    bool FOutOfSpace = false;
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
    // A read was told as not returning; the reading loop says when data comes again.
    std::atomic<bool> FStallTold{false};
    TClock::time_point FLastProgress;
    // Scans taken by the moment of each of the last redraws, for the rate.
    std::deque<std::pair<TClock::time_point, uint64_t>> FSamples;
};

bool TRecording::ShowsProgress(const TRecorderOptions& Options, const TRecorderIO& IO,
                               const TServiceManager& Service) {
    // A journal keeps every line it is given: a line redrawn four times a second would bury the
    // messages.
    if (Service.Supervised())
        return false;
    // A line redrawn in place would be torn up by rows going to the same terminal.
    const bool RowsOnTheTerminal = Options.Output == "-" && IO.OutputIsTerminal;
    return ProgressShown(Options.Progress, IO.MessagesAreTerminal && !RowsOnTheTerminal);
}

TExitStatus TRecording::Run() {
    const bool FileLog = !FOptions.NoLog && FOptions.Output != "-";
    if (FileLog && (FOptions.Split() || FOptions.OnClose))
        FParts.emplace(
            TLogPartsSettings{FOptions.Output, FOptions.Split() ? FOptions.Keep : 0,
                              FOptions.OnClose},
            [this] { return LocalNow(); }, [this](const std::string& Text) { FConsole.Line(Text); },
            [this](const std::string& Text) { Error(Text); });
    if (FOptions.Publish && !StartPublishing())
        return TExitStatus::Usage;

    // A read that never returns is told after as long as failing reads are.
    FWatch.TellStalls(TAcquisition::SilenceLimit,
                      [this](const TLibraryCalls::TInside& Stalled) { TellStall(Stalled); });
    const std::optional<uint32_t> Device = ChooseDevice();
    if (!Device) {
        if (const std::optional<THostCrash> Lost = FCalls.HostLost()) {
            Error(LibraryLostLine(*Lost, std::nullopt, 0));
            return TExitStatus::LibraryLost;
        }
        return TExitStatus::NoDevice;
    }

    // A disk that is already too full is not filled further.
    if (FSpace.Enabled() && TellFreeSpace(FSpace.Check(FolderOf(FOptions.Output.value_or("x")), 0),
                                          FOptions.Output.value_or("the log"), "Not starting"))
        return TExitStatus::ScansMissing;

    FConsole.Line(StartingLine());
    FDecimalSeparator = FIO.DecimalSeparator();
    TStartResult Started;
    try {
        Started = FAcquisition.Start(StartOptions(*Device), OpenLog());
    } catch (const EStreamError& Failure) {
        std::string Text = Describe(Failure);
        // A part never replaces a file, --force or not.
        if (Failure.SystemError() == EEXIST && !FOptions.Split())
            Text += "; --force replaces it";
        Error(Text);
        return TExitStatus::LogFailed;
    }
    if (Started.Failure != TStartFailure::None) {
        if (const std::optional<THostCrash> Lost = FCalls.HostLost())
            return EndLost(*Lost, true);
        FConsole.Line(StartFailureLine(Started));
        return TExitStatus::DeviceRefused;
    }
    FStarted = TClock::now();
    FLastHousekeeping = FLastAlive = FLastServiceStatus = FStarted;
    if (FOptions.Duration) {
        FDeadline = FStarted + *FOptions.Duration;
        // Due then even if a library call holds the reading loop.
        FWatch.StopDueAt(*FDeadline);
    }
    if (FOptions.SplitEvery) {
        FSchedule.emplace(*FOptions.SplitEvery);
        const auto Now = FIO.WallClock();
        FSchedule->Plan(Now, FIO.ToLocalTime(Now));
    }
    FSamples.emplace_back(FStarted, 0);
    FConsole.Line(StartedLine());
    PublishStatus();
    FService.Ready(ServiceStatus());

    ReadUntilTheEnd();
    return StopAndClose();
}

bool TRecording::StartPublishing() {
    TPublishSettings Settings;
    Settings.Url = *FOptions.Publish;
    Settings.CaFile = FOptions.CaFile;
    // Under systemd the password file is root's, out of the service user's reach: it comes as a
    // credential (LoadCredential=mqtt-auth:PATH) unless --mqtt-auth names a file.
    Settings.AuthFile = FOptions.MqttAuth ? FOptions.MqttAuth : FService.Credential("mqtt-auth");
    Settings.Buffer = FOptions.PublishBuffer;
    Settings.Interval = FOptions.PublishInterval;
    try {
        FPublisher = StartPublisher(Settings);
        return true;
    } catch (const Exception& Failure) {
        Error(Failure.Message());
        return false;
    }
}

void TRecording::PublishStatus() {
    if (!FPublisher)
        return;
    FPublishedFile = FAcquisition.LogFileName();
    TPublishStatus Status;
    Status.Device = FDeviceText;
    Status.Ranges = std::string(RangeNames[size_t(FOptions.Range0)]) + " " +
                    RangeNames[size_t(FOptions.Range1)];
    Status.File = FPublishedFile;
    FPublisher->SetStatus(Status);
}

std::string TRecording::ServiceStatus() const {
    std::string Text = "Recording: " + Rows(FAcquisition.RowsProduced());
    if (FParts && FOptions.Split())
        Text += ", part " + std::to_string(FAcquisition.PartNumber()) + " " +
                FAcquisition.LogFileName();
    else if (!FAcquisition.LogFileName().empty())
        Text += " to " + FAcquisition.LogFileName();
    return Text;
}

std::optional<uint32_t> TRecording::ChooseDevice() {
    const std::vector<TDeviceEntry> Devices = Discover(FCalls);
    if (Devices.empty()) {
        Error("no supported device found");
        return std::nullopt;
    }
    if (!FOptions.Device) {
        FDeviceText = Devices.front().Text;
        return Devices.front().Index; // the window selects the first entry
    }
    for (const TDeviceEntry& Entry : Devices)
        if (Entry.Index == *FOptions.Device) {
            FDeviceText = Entry.Text;
            return Entry.Index;
        }
    Error("no supported device at index " + std::to_string(*FOptions.Device) +
          " (--list shows those there are)");
    return std::nullopt;
}

TStartOptions TRecording::StartOptions(uint32_t Device) {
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
    if (FParts && FOptions.Split()) {
        Options.PartSizeLimit = FOptions.SplitSize;
        Options.OpenNextPart = [this] { return FParts->OpenNext(); };
    }
    if (FPublisher)
        Options.OnRows = [this](const std::string& Rows, uint64_t Count) {
            FPublisher->Add(Rows, Count);
        };
    // Rounded up: an interval below the writer's millisecond is a sync after every write, never
    // the 0 that means no syncing at all.
    Options.SyncInterval = std::chrono::ceil<std::chrono::milliseconds>(FOptions.Sync);
    return Options;
}

std::unique_ptr<TLogStream> TRecording::OpenLog() {
    if (FParts && FOptions.Split())
        return FParts->OpenFirst();
    if (FOptions.NoLog || !FOptions.Output)
        return nullptr;
    if (*FOptions.Output == "-") {
        // A descriptor of its own, closed with the log; standard output itself stays open.
        return std::make_unique<TLogStream>(TAdoptDescriptor{}, FIO.Output, StandardOutputName);
    }
    // Without --force the file must be new: created in one step that fails if the name exists,
    // so nothing is replaced, not even a file that appears after a look.
    return std::make_unique<TLogStream>(
        *FOptions.Output, FOptions.Force ? LogStreamMode::ReplacedLog : LogStreamMode::NewLog);
}

void TRecording::ReadUntilTheEnd() {
    TClock::time_point Next = FStarted + TickPeriod;
    for (;;) {
        const TClock::time_point Now = TClock::now();
        if (FDeadline && Now >= *FDeadline)
            return;
        KeepAlive();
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
    if (FSchedule)
        FollowTheClock();
    const bool WasSilent = FAcquisition.Silent();
    const TTickResult Result = FAcquisition.Tick(FDecimalSeparator);
    Lines(Result.Lines);
    // After a read that did not return for a while; one after failed reads the acquisition tells.
    if (FStallTold.exchange(false) && Result.Read && !WasSilent) {
        uint32_t First = FAcquisition.LastReading().Timestamp;
        if (!Result.Scans.empty())
            TryTicksToMicroseconds(Result.Scans.front().Ticks, First);
        FConsole.Line(DataAgainLine(First));
    }
    if (Result.Error) {
        Error(Result.Error->Message);
        FReadFailed = true;
    }
    // The reader of standard output has had enough: nothing to say, just the end of the run.
    // A lost library host ends the reading too; the stop tells why.
    if (Result.ReaderGone || Result.LimitReached || Result.HostLost)
        return true;
    // At every read: statvfs costs a microsecond, and a limit checked less often is overrun by
    // what the reads in between bring.
    if (FSpace.Enabled() && FAcquisition.LogThread() && CheckFreeSpace())
        return true;
    if (Now - FLastHousekeeping >= HousekeepingPeriod)
        Housekeeping(Now);
    if (FConsole.ShowsProgress() && Now - FLastProgress >= ProgressPeriod)
        ShowProgress(Now);
    return false;
}

void TRecording::FollowTheClock() {
    const auto Now = FIO.WallClock();
    if (FSchedule->SetBack(Now)) {
        FSchedule->Plan(Now, FIO.ToLocalTime(Now));
    } else if (FSchedule->Due(Now)) {
        // The scans of this read are the first of the new part; its name carries their time.
        FAcquisition.NextPart(FDecimalSeparator);
        FSchedule->Plan(Now, FIO.ToLocalTime(Now));
    }
}

void TRecording::Housekeeping(TClock::time_point Now) {
    FLastHousekeeping = Now;
    if (FParts) {
        TellFinishedParts();
        FParts->Poll();
    }
    if (FPublisher) {
        Lines(FPublisher->TakeLines());
        if (FAcquisition.LogFileName() != FPublishedFile)
            PublishStatus();
    }
    if (FService.Supervised() && Now - FLastServiceStatus >= ServiceStatusPeriod) {
        FLastServiceStatus = Now;
        FService.Status(ServiceStatus());
    }
}

bool TRecording::CheckFreeSpace() {
    const std::string& File = FAcquisition.LogFileName();
    if (!TellFreeSpace(FSpace.Check(FolderOf(File),
                                    FAcquisition.Backlog().Bytes + FAcquisition.PendingBytes()),
                       File, "Stopping"))
        return false;
    FConsole.ClearProgress();
    FOutOfSpace = true;
    return true;
}

bool TRecording::TellFreeSpace(const TFreeSpaceWatch::TCheck& Space, const std::string& File,
                               const char* Stopping) {
    switch (Space.Verdict) {
    case TFreeSpaceWatch::TVerdict::Fine:
        break;
    case TFreeSpaceWatch::TVerdict::Unknown:
        Error("cannot tell the free space for " + File + ": " + SystemErrorText(Space.Error) +
              "; recording on without --min-free");
        break;
    case TFreeSpaceWatch::TVerdict::Warn:
        FConsole.Line("Warning: " + FreeSpaceText(Space, File) + ".");
        break;
    case TFreeSpaceWatch::TVerdict::Stop:
        FConsole.Line(std::string(Stopping) + " for free space: " + FreeSpaceText(Space, File) +
                      ".");
        return true;
    }
    return false;
}

void TRecording::TellFinishedParts() {
    for (const TFinishedPart& Part : FAcquisition.TakeFinishedParts())
        FParts->Finished(Part);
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
    if (FAcquisition.LogThread())
        State.BytesWritten = FAcquisition.BytesWritten();
    State.FailedReads = FAcquisition.FailedReads();
    if (Scans > 0)
        State.Latest = FAcquisition.LastReading();
    State.DecimalSeparator = FDecimalSeparator;
    if (FParts && FOptions.Split()) {
        State.Part = FAcquisition.PartNumber();
        State.PartName = FAcquisition.LogFileName();
    }
    FConsole.Progress(ProgressText(State, FConsole.ProgressColumns()));
}

TExitStatus TRecording::StopAndClose() {
    // From here on a library call that does not return ends the program with the log saved.
    FWatch.StopRequested();
    FConsole.ClearProgress();
    if (const std::optional<THostCrash> Lost = FCalls.HostLost())
        return EndLost(*Lost, false);
    FService.Stopping("Stopping: " + Rows(FAcquisition.RowsProduced()));
    FConsole.Line(StoppingLine());
    const TStopResult Stopped = FAcquisition.Stop();
    // The end call itself may be where the host is lost.
    if (const std::optional<THostCrash> Lost = FCalls.HostLost())
        return EndLost(*Lost, true);
    Lines(EndLines(Stopped));
    WaitForTheLog();
    const TLogOutcome& Outcome = FAcquisition.LogOutcome();
    // The "Logged" line says the log is closed: every part is told of before it. A run in which
    // no scan arrived logged nothing, whatever the latest reading holds.
    std::vector<std::string> Closed =
        ClosedLines(Outcome, FAcquisition.RowsProduced() > 0
                                 ? std::optional(FAcquisition.LastReading().Timestamp)
                                 : std::nullopt);
    const std::string Logged = Closed.back();
    Closed.pop_back();
    Lines(Closed);
    FinishParts();
    FConsole.Line(Logged);
    if (!Outcome.FileName.empty()) {
        if (FParts && FOptions.Split() && FParts->Count() > 1)
            FConsole.Line(Rows(FAcquisition.RowsWritten()) + " written to " +
                          std::to_string(FParts->Count()) + " parts, the last " + Outcome.FileName +
                          ".");
        else
            FConsole.Line(Rows(FAcquisition.RowsWritten()) + " written to " + Outcome.FileName +
                          ".");
    }
    FinishPublishing();
    WaitForCommands();
    TExitStatus Status = RunStatus(Stopped, FReadFailed, Outcome);
    // A recording cut short to keep the disk from filling lacks the scans it did not take.
    if (FOutOfSpace)
        Status = Worse(Status, TExitStatus::ScansMissing);
    return Status;
}

TExitStatus TRecording::EndLost(const THostCrash& Lost, bool Ended) {
    FConsole.ClearProgress();
    FService.Stopping("Stopping: the device library's host was lost; saving the log");
    if (!Ended)
        FAcquisition.EndLost();
    WaitForTheLog();
    FinishParts();
    const TLogOutcome& Outcome = FAcquisition.LogOutcome();
    Error(LibraryLostLine(Lost, Outcome, FAcquisition.RowsWritten()));
    FinishPublishing();
    WaitForCommands();
    return TExitStatus::LibraryLost;
}

void TRecording::FinishParts() {
    if (!FParts)
        return;
    const TLogOutcome& Outcome = FAcquisition.LogOutcome();
    TellFinishedParts();
    if (Outcome.FileName.empty())
        return;
    // The last part holds the rows given to it less those the file lacks.
    const uint64_t Given = FOptions.Split() ? FAcquisition.PartRows() : FAcquisition.RowsProduced();
    FParts->Finished({Outcome.FileName, Given - std::min(Given, Outcome.RowsLost)});
}

void TRecording::FinishPublishing() {
    if (!FPublisher)
        return;
    // At most PublishFinishLimit, well within the watchdog's limit.
    KeepAlive();
    const TPublishOutcome Outcome = FPublisher->Finish(PublishFinishLimit);
    Lines(FPublisher->TakeLines());
    // The log holds the recording's first rows, up to where it stopped taking them (a full
    // disk); the rows after that went to the broker all the same.
    const uint64_t NotSaved = FAcquisition.RowsProduced() - FAcquisition.RowsWritten();
    const uint64_t Missing = Outcome.Dropped + Outcome.Denied + Outcome.Unsent;
    if (Missing == 0) {
        std::string Line = "All " + Rows(Outcome.Published) + " published to " + *FOptions.Publish;
        if (NotSaved > 0)
            Line += ", the " + Rows(NotSaved) + " the log lacks among them";
        FConsole.Line(Line + ".");
        return;
    }
    std::vector<std::string> Reasons;
    if (Outcome.Dropped > 0)
        Reasons.push_back(std::to_string(Outcome.Dropped) +
                          " dropped after waiting longer than --publish-buffer");
    if (Outcome.Denied > 0)
        Reasons.push_back(std::to_string(Outcome.Denied) +
                          " refused by the broker: " + Outcome.DeniedReason);
    if (Outcome.Unsent > 0)
        Reasons.push_back(std::to_string(Outcome.Unsent) + " not acknowledged by the end");
    std::string Line = Rows(Missing) + " not published to " + *FOptions.Publish + " (";
    for (size_t I = 0; I < Reasons.size(); ++I)
        Line += (I > 0 ? ", " : "") + Reasons[I];
    Line += "); " + Rows(Outcome.Published) + " published. ";
    const uint64_t Nowhere = NotPublishedAfter(Outcome, FAcquisition.RowsWritten());
    if (Nowhere == 0)
        Line += "The log has them all.";
    else if (Nowhere == Missing)
        Line += "The log lacks them too.";
    else
        Line += "The log lacks " + std::to_string(Nowhere) + " of them.";
    FConsole.Line(Line);
}

void TRecording::WaitForCommands() {
    if (!FParts || !FParts->CommandsRunning())
        return;
    FConsole.Line("Waiting for --on-close to finish\u2026 (a signal leaves it running)");
    while (FParts->CommandsRunning()) {
        KeepAlive();
        const TWaitHandle Requests[] = {FRequests.Handle()};
        if (FWaiter.WaitForAny(Requests, TClock::now() + CloseWaitStep) == 0 &&
            !FRequests.Take().empty()) {
            FConsole.Line("Left --on-close running.");
            return;
        }
    }
}

void TRecording::WaitForTheLog() {
    const TClock::time_point Began = TClock::now();
    bool Told = false;
    while (!FAcquisition.WaitLogClosed(CloseWaitStep)) {
        KeepAlive();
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

void TRecording::KeepAlive() {
    const auto Interval = FService.AliveInterval();
    if (!Interval)
        return;
    const TClock::time_point Now = TClock::now();
    if (Now - FLastAlive >= *Interval) {
        FLastAlive = Now;
        FService.Alive();
    }
}

bool TRecording::StopRequestArrived() {
    const TWaitHandle Requests[] = {FRequests.Handle()};
    return FWaiter.WaitForAny(Requests, TClock::now()) == 0 && !FRequests.Take().empty();
}

void TRecording::Rescue(const TLibraryCalls::TInside& Hung) {
    // The reading loop is held inside the library: everything it read is handed to the writer,
    // which then gets its time to write it all and close the file.
    RescueHungRun(
        FAcquisition, Hung,
        [&] {
            // The reading loop never got to say so when the library held it at the stop request.
            FService.Stopping(std::string("Stopping: the device library's ") + Hung.Function +
                              " has not returned; saving the log");
        },
        [this](const std::string& Line) {
            FConsole.ClearProgress();
            Error(Line);
        });
}

void TRecording::TellStall(const TLibraryCalls::TInside& Stalled) {
    if (std::string_view(Stalled.Function) == "ADC_ReadData" && FAcquisition.Running()) {
        FConsole.Line(StalledReadLine(FAcquisition.RowsProduced() > 0
                                          ? std::optional(FAcquisition.LastReading().Timestamp)
                                          : std::nullopt));
        FStallTold = true;
        return;
    }
    Error("the device library's " + std::string(Stalled.Function) +
          " has not returned for a second; waiting for it");
}

} // namespace

TExitStatus ListDevices(const TVordaxLibrary& Library, const TRecorderIO& IO,
                        TLibrarySource* Source) {
    TLibraryCalls Calls(Library, Source);
    const std::vector<TDeviceEntry> Devices = Discover(Calls);
    if (const std::optional<THostCrash> Lost = Calls.HostLost()) {
        WriteAll(IO.Messages,
                 IO.ProgramName + ": " + LibraryLostLine(*Lost, std::nullopt, 0) + "\n");
        return TExitStatus::LibraryLost;
    }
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
                   const TRecorderIO& IO, TLibrarySource* Source) {
    TRecording Recording(Library, Source, Options, IO);
    return Recording.Run();
}
