#pragma once

// A real MQTT broker for a test: Debian's mosquitto, started by the test on 127.0.0.1 on a free
// port with a configuration of its own in a folder of its own (never the system's service), and a
// subscriber on it with libmosquitto (MQTT 5) that keeps every message it gets, in order, with its
// user properties.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BrokerFixture {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string MosquittoProgram() {
    for (const char* Path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"})
        if (access(Path, X_OK) == 0)
            return Path;
    return {};
}

// A port nobody listens on now.
inline int FreePort() {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    int Port = 0;
    if (bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
        Port = ntohs(Address.sin_port);
    close(Fd);
    return Port;
}

inline bool Accepts(int Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(uint16_t(Port));
    const bool Connected = connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Fd);
    return Connected;
}

// A CA of the test's own in Dir (ca.pem) and a certificate it signed for 127.0.0.1 (server.pem,
// server.key), with openssl; false without it.
inline bool MakeCertificates(const fs::path& Dir) {
    fs::create_directories(Dir);
    const std::string Command =
        "cd '" + Dir.string() +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca "
        "-keyout ca.key -out ca.pem && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
        "-keyout server.key -out server.csr && printf 'subjectAltName=IP:127.0.0.1\\n' > san && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile san -out server.pem && chmod a+r server.key && chmod a+rx .";
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}

// The broker's lines for a TLS listener with the certificate MakeCertificates made in Dir.
inline std::string TlsListener(const fs::path& Dir) {
    const std::string D = Dir.string();
    return "cafile " + D + "/ca.pem\ncertfile " + D + "/server.pem\nkeyfile " + D +
           "/server.key\nallow_anonymous true\n";
}

// A port that takes TCP connections and never says a word: listening, never accepting.
class TSilentListener {
  public:
    TSilentListener() : FFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        if (bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
            listen(FFd, 16) == 0 &&
            getsockname(FFd, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
            FPort = ntohs(Address.sin_port);
    }
    ~TSilentListener() { close(FFd); }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;
    int Port() const { return FPort; }

  private:
    int FFd;
    int FPort = 0;
};

class TBroker {
  public:
    // Persistent: the broker keeps its clients' sessions and queued messages across a restart
    // (saved in Dir when it is stopped), as a broker that a fleet relies on would.
    // Extra: more lines of configuration, for the listener (TLS) or the broker (passwords).
    // Port: the port of an earlier broker of the test, to stand in for it; 0 for a free one.
    TBroker(const fs::path& Dir, bool Persistent,
            const std::string& Extra = "allow_anonymous true\n", int Port = 0)
        : FDir(Dir), FPort(Port != 0 ? Port : FreePort()) {
        // Started as root, mosquitto reads its password and key files as its own user, after
        // dropping root's rights: the folder must let it in, and its log and saved sessions go
        // to a folder of its own that this user owns.
        fs::permissions(FDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        const fs::path Own = FDir / "broker";
        fs::create_directories(Own);
        if (geteuid() == 0)
            if (const passwd* User = getpwnam("mosquitto"))
                if (chown(Own.c_str(), User->pw_uid, User->pw_gid) != 0)
                    fs::permissions(Own, fs::perms::all);
        std::ofstream Conf(FDir / "mosquitto.conf");
        Conf << "listener " << FPort << " 127.0.0.1\n"
             << Extra << "persistence " << (Persistent ? "true" : "false") << "\n"
             << "persistence_location " << Own.string() << "/\n"
             << "max_queued_messages 100000\n"
             << "log_dest file " << (Own / "broker.log").string() << "\n";
    }
    ~TBroker() { Stop(); }

    bool Start() {
        const std::string Program = MosquittoProgram();
        if (Program.empty() || FPort == 0)
            return false;
        FPid = fork();
        if (FPid == 0) {
            const std::string Conf = (FDir / "mosquitto.conf").string();
            execl(Program.c_str(), Program.c_str(), "-c", Conf.c_str(), nullptr);
            _exit(127);
        }
        for (int Try = 0; Try < 500; ++Try) {
            if (Accepts(FPort))
                return true;
            int Status;
            if (waitpid(FPid, &Status, WNOHANG) == FPid) {
                FPid = -1;
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Ends the broker as its service would be stopped: it saves its sessions first.
    void Stop() {
        if (FPid <= 0)
            return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
    int Port() const { return FPort; }
    std::string Url(const std::string& Topic, const char* Scheme = "mqtt") const {
        return std::string(Scheme) + "://127.0.0.1:" + std::to_string(FPort) + "/" + Topic;
    }

  private:
    fs::path FDir;
    int FPort;
    pid_t FPid = -1;
};

// Subscribes to Filter with QoS 1 over MQTT 5; with a client id, in a session the broker keeps
// while the subscriber is away and across its own restart (the messages of that time are queued
// for it).
class TSubscriber {
  public:
    struct TAccess {
        std::string User, Password;
        std::string CaFile; // TLS when given
    };

    TSubscriber(int Port, std::string Filter, const char* ClientId = nullptr,
                const TAccess& Access = {})
        : FFilter(std::move(Filter)) {
        mosquitto_lib_init();
        FClient = mosquitto_new(ClientId, ClientId == nullptr, this);
        mosquitto_int_option(FClient, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        if (!Access.User.empty())
            mosquitto_username_pw_set(FClient, Access.User.c_str(), Access.Password.c_str());
        if (!Access.CaFile.empty())
            mosquitto_tls_set(FClient, Access.CaFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        mosquitto_connect_callback_set(FClient, [](mosquitto* Client, void* Self, int Code) {
            // Told again after each reconnection: a broker that lost the session (it did not
            // keep it) has lost the subscription too.
            if (Code == 0)
                mosquitto_subscribe(Client, nullptr,
                                    static_cast<TSubscriber*>(Self)->FFilter.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(FClient, [](mosquitto*, void* Self, int, int, const int*) {
            auto& S = *static_cast<TSubscriber*>(Self);
            std::lock_guard Lock(S.FMutex);
            S.FSubscribed = true;
        });
        mosquitto_message_v5_callback_set(FClient, [](mosquitto*, void* Self,
                                                      const mosquitto_message* Message,
                                                      const mosquitto_property* Properties) {
            auto& S = *static_cast<TSubscriber*>(Self);
            TMessage Got{Message->topic,
                         std::string(static_cast<const char*>(Message->payload),
                                     size_t(Message->payloadlen)),
                         Message->retain,
                         {}};
            char *Name = nullptr, *Value = nullptr;
            for (const mosquitto_property* Property = mosquitto_property_read_string_pair(
                     Properties, MQTT_PROP_USER_PROPERTY, &Name, &Value, false);
                 Property; Property = mosquitto_property_read_string_pair(
                               Property, MQTT_PROP_USER_PROPERTY, &Name, &Value, true)) {
                Got.Properties[Name] = Value;
                free(Name);
                free(Value);
            }
            std::lock_guard Lock(S.FMutex);
            S.FMessages.push_back(std::move(Got));
        });
        mosquitto_reconnect_delay_set(FClient, 1, 1, false);
        // A session kept for ever after a disconnection, as mosquitto_sub -c asks for it.
        mosquitto_property* Connect = nullptr;
        if (ClientId)
            mosquitto_property_add_int32(&Connect, MQTT_PROP_SESSION_EXPIRY_INTERVAL, 0xFFFFFFFF);
        mosquitto_connect_bind_v5(FClient, "127.0.0.1", Port, 30, nullptr, Connect);
        mosquitto_property_free_all(&Connect);
        mosquitto_loop_start(FClient);
    }
    ~TSubscriber() {
        mosquitto_disconnect(FClient);
        mosquitto_loop_stop(FClient, false);
        mosquitto_destroy(FClient);
        mosquitto_lib_cleanup();
    }
    bool WaitSubscribed() {
        for (int Try = 0; Try < 500; ++Try) {
            {
                std::lock_guard Lock(FMutex);
                if (FSubscribed)
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    struct TMessage {
        std::string Topic;
        std::string Payload;
        bool Retained;
        std::map<std::string, std::string> Properties; // the user properties
    };
    std::vector<TMessage> Messages() const {
        std::lock_guard Lock(FMutex);
        return FMessages;
    }
    // The payloads of Topic joined, in the order they came.
    std::string Joined(const std::string& Topic) const {
        std::string Text;
        for (const TMessage& Message : Messages())
            if (Message.Topic == Topic)
                Text += Message.Payload;
        return Text;
    }
    // The payloads of Topic joined, each message of rows once: one whose rows came already (by
    // its "first-row" and "rows" in the same "recording") is a repeat, as a broker sends after a
    // restart, and is left out; Repeats counts those. A message without them is taken as it is.
    // Late counts the messages that came after a later one and so were taken for repeats
    // wrongly (no publisher may let a message overtake an older one).
    std::string Rows(const std::string& Topic, size_t* Repeats = nullptr,
                     size_t* Late = nullptr) const {
        std::string Text;
        std::string Recording;
        uint64_t Next = 1;
        std::set<uint64_t> Seen;
        for (const TMessage& Message : Messages()) {
            if (Message.Topic != Topic)
                continue;
            if (!Message.Properties.contains("first-row")) {
                Text += Message.Payload;
                continue;
            }
            const auto Property = [&](const char* Name) -> std::string {
                const auto Found = Message.Properties.find(Name);
                return Found == Message.Properties.end() ? std::string() : Found->second;
            };
            if (Property("recording") != Recording) {
                Recording = Property("recording");
                Next = 1;
                Seen.clear();
            }
            const uint64_t First = std::stoull("0" + Property("first-row"));
            const uint64_t Count = std::stoull("0" + Property("rows"));
            if (First + Count <= Next) {
                if (Repeats)
                    ++*Repeats;
                if (Late && !Seen.contains(First))
                    ++*Late;
                continue;
            }
            Seen.insert(First);
            Text += Message.Payload;
            Next = First + Count;
        }
        return Text;
    }
    // Waits until the payloads of Topic, each message once, end with Tail.
    bool WaitFor(const std::string& Topic, const std::string& Tail,
                 std::chrono::milliseconds Limit = 10s) const {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < Deadline) {
            if (Rows(Topic).ends_with(Tail))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

  private:
    std::string FFilter;
    mosquitto* FClient;
    mutable std::mutex FMutex;
    bool FSubscribed = false;
    std::vector<TMessage> FMessages;
};

} // namespace BrokerFixture
