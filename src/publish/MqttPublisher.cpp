// Publishing with libmosquitto: its own network thread (mosquitto_loop_start) connects, keeps the
// connection alive and reconnects with a growing delay; the publisher's thread cuts the rows into
// one message per interval, hands them over while the broker is there and drops those that have
// waited longer than the buffer allows.

#include "File.h"
#include "PublishAddress.h"
#include "PublishErrors.h"
#include "Publisher.h"
#include "SystemError.h"

#include <condition_variable>
#include <list>
#include <mosquitto.h>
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
// Reconnection delays: from 1 s, doubling up to 30 s.
constexpr unsigned ReconnectFirst = 1, ReconnectLast = 30;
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
        uint64_t Rows = 0;
        TClock::time_point Made;
        std::optional<int> Id; // once handed to libmosquitto
    };

    void Work() noexcept;
    void CutBatch(TClock::time_point Now);
    void DropStale(TClock::time_point Now);
    void HandOver(std::unique_lock<std::mutex>& Lock);
    std::string Where() const;

    static void OnConnect(mosquitto*, void* Self, int Code);
    static void OnDisconnect(mosquitto*, void* Self, int Code);
    static void OnPublish(mosquitto*, void* Self, int Id);

    TPublishSettings FSettings;
    TPublishAddress FAddress;
    std::string FRowsTopic, FStatusTopic;
    TMosquittoLibrary FLibrary;
    mosquitto* FClient = nullptr;
    bool FLoopStarted = false;

    std::mutex FMutex;
    std::condition_variable FWake;
    // Guarded by FMutex.
    std::string FIncoming;
    uint64_t FIncomingRows = 0;
    std::list<TBatch> FBatches; // a list: a callback erasing one leaves the others where they are
    std::set<int> FEarlyAcks;   // acknowledged before their id was noted
    bool FConnected = false;
    bool FEverConnected = false;
    bool FLostTold = false;
    std::optional<int> FRefusal; // the last refusal told
    std::string FStatus;
    bool FStatusDue = false;
    std::optional<int> FOfflineId;
    bool FOfflineAcked = false;
    bool FStopping = false;
    TClock::time_point FDeadline;
    std::vector<std::string> FLines;
    uint64_t FPublished = 0, FDropped = 0, FDroppedUntold = 0;

    std::thread FThread;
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
    mosquitto_connect_callback_set(FClient, OnConnect);
    mosquitto_disconnect_callback_set(FClient, OnDisconnect);
    mosquitto_publish_callback_set(FClient, OnPublish);
    mosquitto_reconnect_delay_set(FClient, ReconnectFirst, ReconnectLast, true);
    mosquitto_max_inflight_messages_set(FClient, MaxInFlight + 2);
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
        if (Code != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(FClient);
            throw EPublishError(std::string("--ca: ") + mosquitto_strerror(Code));
        }
    }
    // Connecting goes on in the background: a broker that is not there yet is one the rows wait
    // for, like one that goes away later.
    const int Code =
        mosquitto_connect_async(FClient, FAddress.Host.c_str(), FAddress.Port, KeepAliveSeconds);
    if (Code != MOSQ_ERR_SUCCESS)
        FLines.push_back("Cannot reach the broker at " + Where() + " yet: " +
                         (Code == MOSQ_ERR_ERRNO ? SystemErrorText(errno)
                                                 : std::string(mosquitto_strerror(Code))) +
                         "; trying again.");
    if (mosquitto_loop_start(FClient) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(FClient);
        throw EPublishError("--publish: cannot start the MQTT client's thread");
    }
    FLoopStarted = true;
    FThread = std::thread(&TMqttPublisher::Work, this);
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
    try {
        FIncoming += Rows;
        FIncomingRows += Count;
    } catch (...) {
        // No memory for them: counted as dropped, the log has them.
        FDropped += Count;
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
    if (FDroppedUntold > 0) {
        FLines.push_back(std::to_string(FDroppedUntold) +
                         " rows dropped from publishing: the broker has been away longer than "
                         "--publish-buffer (the log has them).");
        FDroppedUntold = 0;
    }
    return std::exchange(FLines, {});
}

void TMqttPublisher::OnConnect(mosquitto*, void* Self, int Code) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    {
        std::lock_guard Lock(P.FMutex);
        if (Code != 0) {
            if (P.FRefusal != Code)
                P.FLines.push_back("The broker at " + P.Where() + " refused the connection: " +
                                   mosquitto_connack_string(Code) + "; trying again.");
            P.FRefusal = Code;
            return;
        }
        P.FRefusal.reset();
        P.FLines.push_back(P.FEverConnected ? "Connected to the broker at " + P.Where() + " again."
                                            : "Publishing to the broker at " + P.Where() + ".");
        P.FConnected = P.FEverConnected = true;
        P.FLostTold = false;
        // A connection lost uncleanly left the will, "offline", as the retained status.
        P.FStatusDue = !P.FStatus.empty();
        // What was handed over before is sent again by libmosquitto itself.
    }
    P.FWake.notify_one();
}

void TMqttPublisher::OnDisconnect(mosquitto*, void* Self, int Code) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    std::lock_guard Lock(P.FMutex);
    P.FConnected = false;
    if (Code != 0 && !P.FLostTold && !P.FStopping) {
        P.FLostTold = true;
        const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(P.FSettings.Buffer);
        P.FLines.push_back("Lost the broker at " + P.Where() + "; rows wait up to " +
                           std::to_string(Seconds.count()) + " s for it.");
    }
}

void TMqttPublisher::OnPublish(mosquitto*, void* Self, int Id) {
    auto& P = *static_cast<TMqttPublisher*>(Self);
    {
        std::lock_guard Lock(P.FMutex);
        if (P.FOfflineId == Id) {
            P.FOfflineAcked = true;
        } else {
            bool Found = false;
            for (auto Batch = P.FBatches.begin(); Batch != P.FBatches.end(); ++Batch)
                if (Batch->Id == Id) {
                    P.FPublished += Batch->Rows;
                    P.FBatches.erase(Batch);
                    Found = true;
                    break;
                }
            if (!Found)
                P.FEarlyAcks.insert(Id);
        }
    }
    P.FWake.notify_one();
}

void TMqttPublisher::CutBatch(TClock::time_point Now) {
    if (FIncomingRows == 0)
        return;
    FBatches.push_back({std::move(FIncoming), FIncomingRows, Now, std::nullopt});
    FIncoming.clear();
    FIncomingRows = 0;
}

void TMqttPublisher::DropStale(TClock::time_point Now) {
    // Only what has not been handed over: libmosquitto sends that again on its own.
    for (auto Batch = FBatches.begin(); Batch != FBatches.end();) {
        if (!Batch->Id && Now - Batch->Made > FSettings.Buffer) {
            FDropped += Batch->Rows;
            FDroppedUntold += Batch->Rows;
            Batch = FBatches.erase(Batch);
        } else {
            ++Batch;
        }
    }
}

void TMqttPublisher::HandOver(std::unique_lock<std::mutex>& Lock) {
    if (FStatusDue && FConnected) {
        FStatusDue = false;
        const std::string Status = FStatus;
        Lock.unlock();
        mosquitto_publish(FClient, nullptr, FStatusTopic.c_str(), int(Status.size()), Status.data(),
                          1, true);
        Lock.lock();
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
        Next->Id = -1; // being handed over
        Lock.unlock();
        int Id = 0;
        const int Code = mosquitto_publish(FClient, &Id, FRowsTopic.c_str(), int(Payload->size()),
                                           Payload->data(), 1, false);
        Lock.lock();
        for (auto Batch = FBatches.begin(); Batch != FBatches.end(); ++Batch) {
            if (&*Batch != Next)
                continue;
            if (Code != MOSQ_ERR_SUCCESS) {
                // Not taken (the connection went meanwhile): it waits like the others.
                Batch->Id.reset();
                return;
            }
            if (FEarlyAcks.erase(Id)) {
                FPublished += Batch->Rows;
                FBatches.erase(Batch);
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
            if (FStopping && (FBatches.empty() || Now >= FDeadline))
                break;
        }
    } catch (...) {
        // Publishing ends here; the recording and its log go on.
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
    FWake.notify_one();
    if (FThread.joinable())
        FThread.join();

    std::unique_lock Lock(FMutex);
    if (FConnected) {
        // A clean end leaves no will behind: the status says so itself.
        const std::string Offline = "offline\n";
        int Id = 0;
        Lock.unlock();
        const int Code = mosquitto_publish(FClient, &Id, FStatusTopic.c_str(), int(Offline.size()),
                                           Offline.data(), 1, true);
        Lock.lock();
        if (Code == MOSQ_ERR_SUCCESS) {
            FOfflineId = Id;
            FOfflineAcked = FOfflineAcked || FEarlyAcks.erase(Id) > 0;
            FWake.wait_for(Lock, OfflineLimit, [&] { return FOfflineAcked || !FConnected; });
        }
    }
    FOutcome.Published = FPublished;
    FOutcome.Dropped = FDropped;
    FOutcome.Unsent = FIncomingRows;
    for (const TBatch& Batch : FBatches)
        FOutcome.Unsent += Batch.Rows;
    Lock.unlock();
    mosquitto_disconnect(FClient);
    if (FLoopStarted)
        mosquitto_loop_stop(FClient, false);
    FLoopStarted = false;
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
