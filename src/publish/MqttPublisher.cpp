// Publishing with libmosquitto, over MQTT 5 (user properties for the rows' place, reason codes
// for a refusal). Two threads of the publisher's own: the network's runs libmosquitto's loop and
// connects again after every failure, the very first one and a TLS error included, with a growing
// delay and a bound on how long an attempt waits for the broker's answer; the rows' cuts them into
// one message per interval, hands them over while the broker is there and drops those that have
// waited longer than the buffer allows.

#include "platform/File.h"
#include "platform/SystemError.h"
#include "publish/PublishAddress.h"
#include "publish/PublishErrors.h"
#include "publish/Publisher.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <list>
#include <map>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Messages handed to libmosquitto and not yet acknowledged, at most: the rest wait in the
// publisher's own queue, where the buffer's bound applies.
constexpr size_t MaxInFlight = 10;
constexpr int KeepAliveSeconds = 30;
// Delays between attempts to connect: from 1 s, doubling up to 30 s, back to 1 s once connected.
constexpr auto ReconnectFirst = 1s, ReconnectLast = 30s;
// How long an attempt waits for the broker to answer (a TLS handshake, the CONNACK): a broker
// that takes the TCP connection and says nothing is told of in seconds, not left to keepalive.
constexpr auto ConnectLimit = 5s;
// How long one turn of libmosquitto's loop waits for the socket: the bound on how late an
// attempt that is taking too long, or a stop, is seen.
constexpr int LoopWaitMilliseconds = 250;
// After the end's DISCONNECT is queued: how long the network thread goes on to send it.
constexpr auto DisconnectLimit = 1s;
// The user properties of a message of rows: the recording it belongs to, the number of its first
// row in it (from 1) and how many rows it holds.
constexpr const char* RecordingProperty = "recording";
constexpr const char* FirstRowProperty = "first-row";
constexpr const char* RowsProperty = "rows";
// How long the end waits for the "offline" status to be acknowledged.
constexpr auto OfflineLimit = 1s;

std::string ReadSmallFile(const std::string& Path, const char* Option) {
    TFile File;
    TFileAccess Access;
    Access.Read = true;
    Access.OthersMayRead = true;
    Access.OthersMayWrite = true;
    if (const int Code = File.Open(Path, Access, TFileCreation::OpenExisting))
        throw EPublishError(std::string(Option) + ": cannot read " + Path + ": " +
                            SystemErrorText(Code));
    std::string Text;
    char Buffer[4096];
    for (int64_t Count; (Count = File.Read(Buffer, sizeof Buffer)) != 0;) {
        if (Count < 0)
            throw EPublishError(std::string(Option) + ": cannot read " + Path + ": " +
                                SystemErrorText(LastSystemError()));
        Text.append(Buffer, size_t(Count));
        if (Text.size() > 65536)
            throw EPublishError(std::string(Option) + ": " + Path + " is too big");
    }
    return Text;
}

// The user name and password of --mqtt-auth: its first and second line.
std::pair<std::string, std::string> ReadAuth(const std::string& Path) {
    const std::string Text = ReadSmallFile(Path, "--mqtt-auth");
    const auto Line = [&](size_t& At) {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        std::string Result = Text.substr(At, End - At);
        if (Result.ends_with("\r"))
            Result.pop_back();
        At = End < Text.size() ? End + 1 : End;
        return Result;
    };
    size_t At = 0;
    std::string User = Line(At);
    std::string Password = Line(At);
    if (User.empty())
        throw EPublishError("--mqtt-auth: " + Path + " has no user name on its first line");
    return {std::move(User), std::move(Password)};
}

class TMosquittoLibrary {
  public:
    TMosquittoLibrary() { mosquitto_lib_init(); }
    ~TMosquittoLibrary() { mosquitto_lib_cleanup(); }
    TMosquittoLibrary(const TMosquittoLibrary&) = delete;
    TMosquittoLibrary& operator=(const TMosquittoLibrary&) = delete;
};

// The name of a recording among those of the same topic: the moment it began, in UTC to the
// microsecond, e.g. "20261217T154156.123456Z".
std::string RecordingName() {
    const auto Now =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    const auto Day = std::chrono::floor<std::chrono::days>(Now);
    const std::chrono::year_month_day Date(Day);
    const std::chrono::hh_mm_ss Time(Now - Day);
    char Text[40];
    std::snprintf(Text, sizeof Text, "%04d%02u%02uT%02d%02d%02lld.%06lldZ", int(Date.year()),
                  unsigned(Date.month()), unsigned(Date.day()), int(Time.hours().count()),
                  int(Time.minutes().count()), static_cast<long long>(Time.seconds().count()),
                  static_cast<long long>(Time.subseconds().count()));
    return Text;
}

// "60 s", "1.5 s", "0.5 s"
std::string SecondsText(std::chrono::nanoseconds Span) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%g s", std::chrono::duration<double>(Span).count());
    return Text;
}

// A reason from libmosquitto, without the full stop its texts end with.
std::string Reason(const char* Text) {
    std::string Result = Text ? Text : "unknown";
    if (Result.ends_with("."))
        Result.pop_back();
    return Result;
}

class TMqttPublisher final : public TPublisher {
  public:
    TMqttPublisher(const TPublishSettings& Settings, TPublishAddress Address);
    ~TMqttPublisher() override;

    void Add(const std::string& Rows, uint64_t Count) noexcept override;
    void SetStatus(const TPublishStatus& Status) noexcept override;
    std::vector<std::string> TakeLines() override;
    TPublishOutcome Finish(std::chrono::milliseconds Limit) noexcept override;

  private:
    struct TBatch {
        std::string Payload;
        uint64_t FirstRow = 0;
        uint64_t Rows = 0;
        TClock::time_point Made;
        std::optional<int> Id; // once handed to libmosquitto
    };

    void Work() noexcept;
    void Network() noexcept;
    // One attempt: connects and runs the loop until the connection fails or the end; why it
    // ended, or nothing when it ended for the end.
    std::optional<std::string> Attempt(bool First);
    void AttemptFailed(const std::string& Why);
    void CutBatch(TClock::time_point Now);
    void DropStale(TClock::time_point Now);
    void TellDropped();
    void NotPublished(uint64_t FirstRow, uint64_t Rows);
    // A batch the broker acknowledged, with its reason code.
    void Settle(std::list<TBatch>::iterator Batch, int ReasonCode);
    void Refused(const std::string& Topic, int ReasonCode);
    void HandOver(std::unique_lock<std::mutex>& Lock);
    bool PublishStatus(std::unique_lock<std::mutex>& Lock, const std::string& Payload, int& Id);
    std::string Where() const;

    static void OnConnect(mosquitto*, void* Self, int Code, int Flags, const mosquitto_property*);
    static void OnDisconnect(mosquitto*, void* Self, int Code, const mosquitto_property*);
    static void OnPublish(mosquitto*, void* Self, int Id, int ReasonCode,
                          const mosquitto_property*);
    static void OnLog(mosquitto*, void* Self, int Level, const char* Text);

    TPublishSettings FSettings;
    TPublishAddress FAddress;
    std::string FRowsTopic, FStatusTopic;
    std::string FRecording = RecordingName();
    TMosquittoLibrary FLibrary;
    mosquitto* FClient = nullptr;

    std::mutex FMutex;
    std::condition_variable FWake;        // the rows' thread, and the end waiting for an answer
    std::condition_variable FNetworkWake; // the network thread, waiting to try again
    // Guarded by FMutex.
    std::string FIncoming;
    uint64_t FIncomingRows = 0;
    uint64_t FNextRow = 1;      // the number of the next row added
    std::list<TBatch> FBatches; // a list: a callback erasing one leaves the others where they are
    std::map<int, int> FEarlyAcks; // acknowledged before their id was noted, with the reason code
    std::set<int> FStatusIds;      // status messages not yet acknowledged
    bool FConnected = false;
    bool FEverConnected = false;
    // The attempt under way: whether the broker took it, or refused it; the library's last error.
    bool FAttemptConnected = false;
    bool FAttemptRefused = false;
    std::string FAttemptError;
    std::set<std::string> FUnreachableTold; // the reasons told for not reaching the broker yet
    std::optional<int> FRefusal;            // the last refusal told
    std::set<std::pair<std::string, int>> FRefusedTold; // topics and reasons of refused messages
    std::string FStatus;
    bool FStatusDue = false;
    std::optional<int> FOfflineId;
    bool FOfflineAcked = false;
    bool FStopping = false;
    bool FNetworkStop = false;
    TClock::time_point FDeadline, FNetworkDeadline;
    std::vector<std::string> FLines;
    uint64_t FPublished = 0, FDropped = 0, FDroppedUntold = 0, FDenied = 0;
    std::string FDeniedReason;
    std::vector<TRowSpan> FNotPublished;

    std::thread FThread, FNetworkThread;
    bool FFinished = false;
    TPublishOutcome FOutcome;
};

TMqttPublisher::TMqttPublisher(const TPublishSettings& Settings, TPublishAddress Address)
    : FSettings(Settings), FAddress(std::move(Address)), FRowsTopic(FAddress.Topic + "/rows"),
      FStatusTopic(FAddress.Topic + "/status") {
    std::optional<std::pair<std::string, std::string>> Auth;
    if (Settings.AuthFile)
        Auth = ReadAuth(*Settings.AuthFile);
    if (Settings.CaFile)
        ReadSmallFile(*Settings.CaFile, "--ca");

    FClient = mosquitto_new(nullptr, true, this);
    if (!FClient)
        throw EPublishError("--publish: cannot set up an MQTT client: " +
                            SystemErrorText(LastSystemError()));
    const auto Fail = [&](const std::string& Text) {
        mosquitto_destroy(FClient);
        throw EPublishError(Text);
    };
    if (mosquitto_int_option(FClient, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5) !=
        MOSQ_ERR_SUCCESS)
        Fail("--publish: this libmosquitto cannot speak MQTT 5");
    // The loop runs on a thread of this publisher's own, not on mosquitto_loop_start's, which
    // gives up for good after a first connection that fails or a TLS error.
    mosquitto_threaded_set(FClient, true);
    mosquitto_connect_v5_callback_set(FClient, OnConnect);
    mosquitto_disconnect_v5_callback_set(FClient, OnDisconnect);
    mosquitto_publish_v5_callback_set(FClient, OnPublish);
    mosquitto_log_callback_set(FClient, OnLog);
    mosquitto_int_option(FClient, MOSQ_OPT_SEND_MAXIMUM, int(MaxInFlight + 2));
    const std::string Offline = "offline\n";
    mosquitto_will_set(FClient, FStatusTopic.c_str(), int(Offline.size()), Offline.data(), 1, true);
    if (Auth)
        mosquitto_username_pw_set(FClient, Auth->first.c_str(), Auth->second.c_str());
    if (FAddress.Tls) {
        int Code;
        if (Settings.CaFile) {
            Code = mosquitto_tls_set(FClient, Settings.CaFile->c_str(), nullptr, nullptr, nullptr,
                                     nullptr);
        } else {
            mosquitto_int_option(FClient, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            Code = MOSQ_ERR_SUCCESS;
        }
        if (Code != MOSQ_ERR_SUCCESS)
            Fail(std::string("--ca: ") + mosquitto_strerror(Code));
    }
    try {
        FThread = std::thread(&TMqttPublisher::Work, this);
        FNetworkThread = std::thread(&TMqttPublisher::Network, this);
    } catch (...) {
        {
            std::lock_guard Lock(FMutex);
            FStopping = FNetworkStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
        Fail("--publish: cannot start the MQTT client's threads");
    }
}

TMqttPublisher::~TMqttPublisher() {
    Finish(0ms);
    mosquitto_destroy(FClient);
}

std::string TMqttPublisher::Where() const {
    const bool V6 = FAddress.Host.find(':') != std::string::npos;
    return (V6 ? "[" + FAddress.Host + "]" : FAddress.Host) + ":" + std::to_string(FAddress.Port);
}

void TMqttPublisher::Add(const std::string& Rows, uint64_t Count) noexcept {
    std::lock_guard Lock(FMutex);
    if (FStopping)
        return;
    // A message holds rows that follow each other: a batch whose rows could not be kept ends
    // the one before it.
    const uint64_t First = FNextRow;
    FNextRow += Count;
    try {
        FIncoming += Rows;
        FIncomingRows += Count;
    } catch (...) {
        // No memory for them: counted as dropped.
        FDropped += Count;
        FDroppedUntold += Count;
        try {
            NotPublished(First, Count);
        } catch (...) {
        }
    }
}

void TMqttPublisher::SetStatus(const TPublishStatus& Status) noexcept {
    {
        std::lock_guard Lock(FMutex);
        try {
            FStatus = "online\ndevice: " + Status.Device + "\nranges: " + Status.Ranges +
                      "\nfile: " + Status.File + "\n";
            FStatusDue = true;
        } catch (...) {
            return;
        }
    }
    FWake.notify_one();
}

std::vector<std::string> TMqttPublisher::TakeLines() {
    std::lock_guard Lock(FMutex);
    return std::exchange(FLines, {});
}

void TMqttPublisher::OnLog(mosquitto*, void* Self, int Level, const char* Text) {
    if (Level != MOSQ_LOG_ERR || !Text)
        return;
    auto& P = *static_cast<TMqttPublisher*>(Self);
    std::lock_guard Lock(P.FMutex);
    // OpenSSL's reason is the last part of "OpenSSL Error[0]: error:0A000086:SSL
    // routines::certificate verify failed"; the first error of an attempt is the one that tells.
    if (!P.FAttemptError.empty())
        return;
    std::string Error = Text;
    if (Error.starts_with("OpenSSL Error")) {
        const size_t Colon = Error.rfind(':');
        if (Colon != std::string::npos)
            Error = Error.substr(Colon + 1);
        Error = "TLS: " + Error;
    }
    P.FAttemptError = Error;
}

void TMqttPublisher::OnConnect(mosquitto*, void* Self, int Code, int, const mosquitto_property*) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    {
        std::lock_guard Lock(P.FMutex);
        if (Code != 0) {
            P.FAttemptRefused = true;
            if (P.FRefusal != Code)
                P.FLines.push_back("The broker at " + P.Where() + " refused the connection: " +
                                   Reason(mosquitto_reason_string(Code)) + "; trying again.");
            P.FRefusal = Code;
            return;
        }
        P.FRefusal.reset();
        P.FUnreachableTold.clear();
        P.FLines.push_back(P.FEverConnected ? "Connected to the broker at " + P.Where() + " again."
                                            : "Publishing to the broker at " + P.Where() + ".");
        // Not FConnected yet: libmosquitto sends what was in flight again once this returns, and
        // the rows' thread may only follow it (Attempt), or a newer message would overtake an
        // older one, which a subscriber would then take for a repeat.
        P.FEverConnected = P.FAttemptConnected = true;
        // A connection lost uncleanly left the will, "offline", as the retained status.
        P.FStatusDue = !P.FStatus.empty();
    }
}

void TMqttPublisher::OnDisconnect(mosquitto*, void* Self, int, const mosquitto_property*) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    {
        std::lock_guard Lock(P.FMutex);
        P.FConnected = false;
    }
    P.FWake.notify_one();
}

void TMqttPublisher::OnPublish(mosquitto*, void* Self, int Id, int ReasonCode,
                               const mosquitto_property*) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    {
        std::lock_guard Lock(P.FMutex);
        try {
            if (P.FOfflineId == Id) {
                P.FOfflineAcked = true;
            } else if (P.FStatusIds.erase(Id) > 0) {
                if (ReasonCode >= 0x80)
                    P.Refused(P.FStatusTopic, ReasonCode);
            } else {
                auto Batch = P.FBatches.begin();
                while (Batch != P.FBatches.end() && Batch->Id != Id)
                    ++Batch;
                if (Batch != P.FBatches.end())
                    P.Settle(Batch, ReasonCode);
                else
                    P.FEarlyAcks[Id] = ReasonCode;
            }
        } catch (...) {
            // No memory for a line or a note: the counts stay right.
        }
    }
    P.FWake.notify_one();
}

void TMqttPublisher::Settle(std::list<TBatch>::iterator Batch, int ReasonCode) {
    // Reason codes from 0x80 on are refusals (MQTT 5); below, "taken", even by nobody.
    if (ReasonCode < 0x80) {
        FPublished += Batch->Rows;
    } else {
        FDenied += Batch->Rows;
        FDeniedReason = Reason(mosquitto_reason_string(ReasonCode));
        NotPublished(Batch->FirstRow, Batch->Rows);
        Refused(FRowsTopic, ReasonCode);
    }
    FBatches.erase(Batch);
}

void TMqttPublisher::Refused(const std::string& Topic, int ReasonCode) {
    if (FRefusedTold.emplace(Topic, ReasonCode).second)
        FLines.push_back("The broker at " + Where() + " refuses what is published to " + Topic +
                         ": " + Reason(mosquitto_reason_string(ReasonCode)) + ".");
}

void TMqttPublisher::NotPublished(uint64_t FirstRow, uint64_t Rows) {
    if (!FNotPublished.empty() &&
        FNotPublished.back().First + FNotPublished.back().Count == FirstRow)
        FNotPublished.back().Count += Rows;
    else
        FNotPublished.push_back({FirstRow, Rows});
}

void TMqttPublisher::CutBatch(TClock::time_point Now) {
    if (FIncomingRows == 0)
        return;
    const uint64_t First = FNextRow - FIncomingRows;
    FBatches.push_back({std::move(FIncoming), First, FIncomingRows, Now, std::nullopt});
    FIncoming.clear();
    FIncomingRows = 0;
}

void TMqttPublisher::DropStale(TClock::time_point Now) {
    // Only what has not been handed over: libmosquitto sends that again on its own.
    for (auto Batch = FBatches.begin(); Batch != FBatches.end();) {
        if (!Batch->Id && Now - Batch->Made > FSettings.Buffer) {
            // One line when dropping begins, one with the count when it ends.
            if (FDroppedUntold == 0)
                FLines.push_back("The broker at " + Where() + " has been away longer than " +
                                 "--publish-buffer (" + SecondsText(FSettings.Buffer) +
                                 "): rows are dropped from publishing until it is back.");
            FDropped += Batch->Rows;
            FDroppedUntold += Batch->Rows;
            NotPublished(Batch->FirstRow, Batch->Rows);
            Batch = FBatches.erase(Batch);
        } else {
            ++Batch;
        }
    }
}

void TMqttPublisher::TellDropped() {
    if (FDroppedUntold == 0)
        return;
    FLines.push_back(std::to_string(FDroppedUntold) +
                     " rows dropped from publishing while the broker was away.");
    FDroppedUntold = 0;
}

bool TMqttPublisher::PublishStatus(std::unique_lock<std::mutex>& Lock, const std::string& Payload,
                                   int& Id) {
    Lock.unlock();
    const int Code = mosquitto_publish_v5(FClient, &Id, FStatusTopic.c_str(), int(Payload.size()),
                                          Payload.data(), 1, true, nullptr);
    Lock.lock();
    return Code == MOSQ_ERR_SUCCESS;
}

void TMqttPublisher::HandOver(std::unique_lock<std::mutex>& Lock) {
    if (FStatusDue && FConnected) {
        FStatusDue = false;
        const std::string Status = FStatus;
        int Id = 0;
        if (PublishStatus(Lock, Status, Id)) {
            if (const auto Early = FEarlyAcks.find(Id); Early != FEarlyAcks.end()) {
                if (Early->second >= 0x80)
                    Refused(FStatusTopic, Early->second);
                FEarlyAcks.erase(Early);
            } else {
                FStatusIds.insert(Id);
            }
        }
    }
    for (;;) {
        if (!FConnected)
            return;
        size_t InFlight = 0;
        TBatch* Next = nullptr;
        for (TBatch& Batch : FBatches) {
            if (Batch.Id) {
                ++InFlight;
            } else {
                Next = &Batch;
                break;
            }
        }
        if (!Next || InFlight >= MaxInFlight)
            return;
        // The batch stays where it is: only this thread takes batches out that are not handed
        // over, and the callbacks only those that are.
        const std::string* Payload = &Next->Payload;
        const std::string First = std::to_string(Next->FirstRow);
        const std::string Rows = std::to_string(Next->Rows);
        Next->Id = -1; // being handed over
        Lock.unlock();
        mosquitto_property* Properties = nullptr;
        int Code = mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY,
                                                      RecordingProperty, FRecording.c_str());
        if (Code == MOSQ_ERR_SUCCESS)
            Code = mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY,
                                                      FirstRowProperty, First.c_str());
        if (Code == MOSQ_ERR_SUCCESS)
            Code = mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY,
                                                      RowsProperty, Rows.c_str());
        int Id = 0;
        if (Code == MOSQ_ERR_SUCCESS)
            Code = mosquitto_publish_v5(FClient, &Id, FRowsTopic.c_str(), int(Payload->size()),
                                        Payload->data(), 1, false, Properties);
        mosquitto_property_free_all(&Properties);
        Lock.lock();
        for (auto Batch = FBatches.begin(); Batch != FBatches.end(); ++Batch) {
            if (&*Batch != Next)
                continue;
            if (Code != MOSQ_ERR_SUCCESS) {
                // Not taken (the connection went meanwhile): it waits like the others.
                Batch->Id.reset();
                return;
            }
            if (const auto Early = FEarlyAcks.find(Id); Early != FEarlyAcks.end()) {
                const int ReasonCode = Early->second;
                FEarlyAcks.erase(Early);
                Settle(Batch, ReasonCode);
            } else {
                Batch->Id = Id;
            }
            break;
        }
    }
}

void TMqttPublisher::Work() noexcept {
    try {
        std::unique_lock Lock(FMutex);
        TClock::time_point NextCut = TClock::now() + FSettings.Interval;
        for (;;) {
            FWake.wait_until(Lock, FStopping ? TClock::now() + 20ms : NextCut);
            const TClock::time_point Now = TClock::now();
            if (Now >= NextCut || FStopping) {
                CutBatch(Now);
                NextCut = Now + FSettings.Interval;
            }
            DropStale(Now);
            HandOver(Lock);
            // The broker is back: the dropping has ended.
            if (FConnected)
                TellDropped();
            if (FStopping && (FBatches.empty() || Now >= FDeadline))
                break;
        }
    } catch (...) {
        // Publishing ends here; the recording and its log go on.
    }
}

std::optional<std::string> TMqttPublisher::Attempt(bool First) {
    int Code = First ? mosquitto_connect_async(FClient, FAddress.Host.c_str(), FAddress.Port,
                                               KeepAliveSeconds)
                     : mosquitto_reconnect_async(FClient);
    int Error = errno;
    const TClock::time_point Began = TClock::now();
    bool Open = false;
    while (Code == MOSQ_ERR_SUCCESS) {
        Code = mosquitto_loop(FClient, LoopWaitMilliseconds, 1);
        Error = errno;
        std::lock_guard Lock(FMutex);
        if (Code == MOSQ_ERR_SUCCESS && FAttemptConnected && !Open) {
            // The broker took the connection, and what was in flight is on its way again.
            Open = FConnected = true;
            FWake.notify_all();
        }
        // The end waits for the DISCONNECT to go out, if there is a connection to send it on.
        if (FNetworkStop &&
            (Code != MOSQ_ERR_SUCCESS || !FConnected || TClock::now() >= FNetworkDeadline))
            return std::nullopt;
        if (Code == MOSQ_ERR_SUCCESS && !FAttemptConnected && TClock::now() - Began >= ConnectLimit)
            return "no answer within " + SecondsText(ConnectLimit);
    }
    std::lock_guard Lock(FMutex);
    if (FNetworkStop)
        return std::nullopt;
    if (!FAttemptError.empty())
        return FAttemptError;
    if (Code == MOSQ_ERR_ERRNO && Error != 0)
        return SystemErrorText(Error);
    if (Code == MOSQ_ERR_CONN_LOST && !FAttemptConnected)
        return "the connection was closed before the broker answered";
    return Reason(mosquitto_strerror(Code));
}

void TMqttPublisher::AttemptFailed(const std::string& Why) {
    FConnected = false;
    if (FAttemptConnected) {
        // It had the broker: now it has lost it (at the end, the end lines tell what that cost).
        if (FStopping)
            return;
        const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(FSettings.Buffer);
        FLines.push_back("Lost the broker at " + Where() + "; rows wait up to " +
                         std::to_string(Seconds.count()) + " s for it.");
    } else if (!FAttemptRefused && !FEverConnected && !FUnreachableTold.contains(Why)) {
        // Each reason once: an attempt every 30 s would fill a journal. A refusal was told as it
        // came; a broker lost is not told again at every attempt.
        std::string Line = "Cannot reach the broker at " + Where() + " yet: " + Why;
        if (Why.starts_with("TLS: ") && !FSettings.CaFile)
            Line += " (--ca names the authority that signed the broker's certificate)";
        FLines.push_back(Line + "; trying again.");
        FUnreachableTold.insert(Why);
    }
}

void TMqttPublisher::Network() noexcept {
    try {
        auto Delay = std::chrono::duration_cast<TClock::duration>(ReconnectFirst);
        for (bool First = true;; First = false) {
            {
                std::lock_guard Lock(FMutex);
                if (FNetworkStop)
                    return;
                FAttemptConnected = FAttemptRefused = false;
                FAttemptError.clear();
            }
            const std::optional<std::string> Why = Attempt(First);
            std::unique_lock Lock(FMutex);
            if (!Why)
                return;
            if (FAttemptConnected)
                Delay = ReconnectFirst;
            AttemptFailed(*Why);
            FWake.notify_all();
            FNetworkWake.wait_for(Lock, Delay, [&] { return FNetworkStop; });
            Delay = std::min<TClock::duration>(Delay * 2, ReconnectLast);
        }
    } catch (...) {
        // No memory for a line: publishing ends here; the recording and its log go on.
    }
}

TPublishOutcome TMqttPublisher::Finish(std::chrono::milliseconds Limit) noexcept {
    if (FFinished)
        return FOutcome;
    FFinished = true;
    {
        std::lock_guard Lock(FMutex);
        FStopping = true;
        FDeadline = TClock::now() + Limit;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();

    std::unique_lock Lock(FMutex);
    if (FConnected) {
        // A clean end leaves no will behind: the status says so itself.
        int Id = 0;
        if (PublishStatus(Lock, "offline\n", Id)) {
            FOfflineId = Id;
            if (FEarlyAcks.erase(Id) > 0)
                FOfflineAcked = true;
            FWake.wait_for(Lock, OfflineLimit, [&] { return FOfflineAcked || !FConnected; });
        }
    }
    try {
        TellDropped();
        FOutcome.Published = FPublished;
        FOutcome.Dropped = FDropped;
        FOutcome.Denied = FDenied;
        FOutcome.DeniedReason = FDeniedReason;
        FOutcome.Unsent = FIncomingRows;
        for (const TBatch& Batch : FBatches) {
            FOutcome.Unsent += Batch.Rows;
            NotPublished(Batch.FirstRow, Batch.Rows);
        }
        if (FIncomingRows > 0)
            NotPublished(FNextRow - FIncomingRows, FIncomingRows);
        FOutcome.NotPublished = FNotPublished;
    } catch (...) {
        // No memory for the list: the counts are there.
    }
    FNetworkStop = true;
    FNetworkDeadline = TClock::now() + DisconnectLimit;
    Lock.unlock();
    mosquitto_disconnect(FClient);
    FNetworkWake.notify_all();
    if (FNetworkThread.joinable())
        FNetworkThread.join();
    return FOutcome;
}

} // namespace

bool PublishingAvailable() {
    return true;
}

std::unique_ptr<TPublisher> StartPublisher(const TPublishSettings& Settings) {
    std::string Problem;
    std::optional<TPublishAddress> Address = ParsePublishAddress(Settings.Url, Problem);
    if (!Address)
        throw EPublishError("bad address '" + Settings.Url + "' for --publish: " + Problem);
    return std::make_unique<TMqttPublisher>(Settings, std::move(*Address));
}
