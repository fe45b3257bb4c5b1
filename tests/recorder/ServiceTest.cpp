// The recorder under a service manager: what systemd's notification socket hears (READY, the
// watchdog's keep-alives from the reading loop, STOPPING), on a socket of the test's own, and no
// progress line in the journal.

#include "RecorderFixture.h"
#include "ServiceManager.h"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// A notification socket as systemd offers one, and the environment that names it, for the time
// of a test.
class TNotifySocket {
  public:
    explicit TNotifySocket(const fs::path& Path) {
        FFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        const std::string Name = Path.string();
        if (FFd < 0 || Name.size() >= sizeof Address.sun_path)
            return;
        Name.copy(Address.sun_path, Name.size());
        if (bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
            return;
        setenv("NOTIFY_SOCKET", Name.c_str(), 1);
        // Kept alive four times in this, from the reading loop.
        setenv("WATCHDOG_USEC", "200000", 1);
        setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
        FReady = true;
    }
    ~TNotifySocket() {
        unsetenv("NOTIFY_SOCKET");
        unsetenv("WATCHDOG_USEC");
        unsetenv("WATCHDOG_PID");
        if (FFd >= 0)
            close(FFd);
    }
    bool Ready() const { return FReady; }
    // Every notification so far, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> Messages;
        char Buffer[4096];
        for (ssize_t Count; (Count = recv(FFd, Buffer, sizeof Buffer, 0)) > 0;)
            Messages.emplace_back(Buffer, size_t(Count));
        return Messages;
    }

  private:
    int FFd = -1;
    bool FReady = false;
};

TEST_F(RecorderTest, TellsTheServiceManagerItIsReadyAliveAndStopping) {
    TNotifySocket Socket(FDir / "notify");
    ASSERT_TRUE(Socket.Ready());
    if (!TServiceManager().Supervised())
        GTEST_SKIP() << "built without libsystemd: never supervised";
    for (uint32_t K = 0; K < 200; ++K)
        Library.Reads.push_back(Scans(1 + K, 1));
    EXPECT_EQ(Run({"-t", "1", "-o", "run.csv", "--progress"}), 0);

    const std::vector<std::string> Heard = Socket.Messages();
    ASSERT_GE(Heard.size(), 3u);
    EXPECT_EQ(Heard.front(), "READY=1\nSTATUS=Recording: 0 rows to run.csv");
    EXPECT_TRUE(Heard.back().starts_with("STOPPING=1\nSTATUS=Stopping: ")) << Heard.back();
    const auto Alive = std::count(Heard.begin(), Heard.end(), "WATCHDOG=1");
    // Every 100 ms of a second.
    EXPECT_GE(Alive, 7);
    EXPECT_LE(Alive, 11);
    // The journal keeps every line: no progress line drawn over and over.
    EXPECT_EQ(Messages().find('\r'), std::string::npos) << Messages();
}

} // namespace
