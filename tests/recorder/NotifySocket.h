#pragma once

// A notification socket as systemd offers one to a service, and the environment that names it,
// for the time of a test: what the recorder tells its service manager, in the test's own process
// or in a child started meanwhile (which inherits the environment). Read all along on a thread of
// its own, as the manager does: a sender blocks once ten datagrams wait unread.

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TNotifySocket {
  public:
    explicit TNotifySocket(const std::string& Path) {
        FFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        if (FFd < 0 || Path.size() >= sizeof Address.sun_path)
            return;
        Path.copy(Address.sun_path, Path.size());
        if (bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
            return;
        setenv("NOTIFY_SOCKET", Path.c_str(), 1);
        // Kept alive four times in this; a watchdog for this process only (a child is not the
        // process the manager watches).
        setenv("WATCHDOG_USEC", "200000", 1);
        setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
        FReader = std::thread([this] { Read(); });
        FReady = true;
    }
    ~TNotifySocket() {
        unsetenv("NOTIFY_SOCKET");
        unsetenv("WATCHDOG_USEC");
        unsetenv("WATCHDOG_PID");
        FQuit = true;
        if (FReader.joinable())
            FReader.join();
        if (FFd >= 0)
            close(FFd);
    }
    TNotifySocket(const TNotifySocket&) = delete;
    TNotifySocket& operator=(const TNotifySocket&) = delete;

    bool Ready() const { return FReady; }
    // Every notification so far, in order. A sender's datagrams are in the socket once its call
    // has returned; they are taken in before the answer.
    std::vector<std::string> Messages() const {
        std::lock_guard Lock(FMutex);
        Take();
        return FMessages;
    }

  private:
    void Read() {
        while (!FQuit) {
            pollfd Wait{FFd, POLLIN, 0};
            poll(&Wait, 1, 20);
            std::lock_guard Lock(FMutex);
            Take();
        }
    }
    // Under FMutex.
    void Take() const {
        char Buffer[4096];
        for (ssize_t Count; (Count = recv(FFd, Buffer, sizeof Buffer, 0)) > 0;)
            FMessages.emplace_back(Buffer, size_t(Count));
    }

    int FFd = -1;
    bool FReady = false;
    std::atomic<bool> FQuit{false};
    mutable std::mutex FMutex;
    mutable std::vector<std::string> FMessages;
    std::thread FReader;
};
