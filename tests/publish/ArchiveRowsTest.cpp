// The archive's recipe (packaging/mqtt/archive-rows, shipped as an example), run for real with
// Debian's mosquitto_sub against the test's broker: each message of rows once in its file, a
// message that comes again left out by its place in the recording, a gap named, a new recording
// started afresh, and the same after the archive itself restarts.

#include "publish/Broker.h"
#include "recorder/RecorderFixture.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using namespace BrokerFixture;

bool Installed(const char* Program) {
    return std::system(("command -v " + std::string(Program) + " >/dev/null 2>&1").c_str()) == 0;
}

// archive-rows in a process group of its own (the script, mosquitto_sub and the loop), ended
// together.
class TArchive {
  public:
    TArchive(const fs::path& Folder, int Port, const fs::path& Errors) {
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0);
            const std::string Out = Errors.string(), Where = Folder.string(),
                              PortText = std::to_string(Port);
            freopen(Out.c_str(), "a", stderr);
            execl("/bin/sh", "sh", ARCHIVE_ROWS_PATH, Where.c_str(), "-h", "127.0.0.1", "-p",
                  PortText.c_str(), "-t", "lab/+/rows", "-i", "archive", nullptr);
            _exit(127);
        }
        setpgid(FPid, FPid);
    }
    ~TArchive() {
        kill(-FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }

  private:
    pid_t FPid;
};

// A publisher of the test's own, MQTT 5, sending exactly the messages it is told to.
class TSender {
  public:
    explicit TSender(int Port) {
        mosquitto_lib_init();
        FClient = mosquitto_new(nullptr, true, nullptr);
        mosquitto_int_option(FClient, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_connect(FClient, "127.0.0.1", Port, 30);
        mosquitto_loop_start(FClient);
    }
    ~TSender() {
        mosquitto_disconnect(FClient);
        mosquitto_loop_stop(FClient, false);
        mosquitto_destroy(FClient);
        mosquitto_lib_cleanup();
    }
    void Send(const std::string& Topic, const std::string& Recording, uint32_t First,
              uint32_t Count) {
        const std::string Payload = RowsOf(First, First + Count - 1);
        mosquitto_property* Properties = nullptr;
        mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY, "recording",
                                           Recording.c_str());
        mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY, "first-row",
                                           std::to_string(First).c_str());
        mosquitto_property_add_string_pair(&Properties, MQTT_PROP_USER_PROPERTY, "rows",
                                           std::to_string(Count).c_str());
        mosquitto_publish_v5(FClient, nullptr, Topic.c_str(), int(Payload.size()), Payload.data(),
                             1, false, Properties);
        mosquitto_property_free_all(&Properties);
    }

  private:
    mosquitto* FClient;
};

bool WaitForFile(const fs::path& Path, const std::string& Text) {
    for (int Try = 0; Try < 2000; ++Try) {
        if (fs::exists(Path) && ReadFile(Path) == Text)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class ArchiveRows : public RecorderTest {};

TEST_F(ArchiveRows, AppendsEachRowOnce) {
    if (MosquittoProgram().empty() || !Installed("mosquitto_sub") || !Installed("xxd"))
        GTEST_SKIP() << "no mosquitto, mosquitto_sub or xxd (scripts/install-deps installs them)";
    TBroker Broker(FDir, true);
    ASSERT_TRUE(Broker.Start());
    const fs::path Archive = FDir / "archive", Errors = FDir / "errors.txt";
    const fs::path Rig1 = Archive / "lab_rig1.csv", Rig2 = Archive / "lab_rig2.csv";
    TSender Sender(Broker.Port());
    {
        TArchive Running(Archive, Broker.Port(), Errors);
        // The archive's subscription is in place once a first message comes through.
        for (int Try = 0; Try < 100 && !fs::exists(Rig2); ++Try) {
            Sender.Send("lab/rig2/rows", "B", 1, 1);
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(WaitForFile(Rig2, RowsOf(1, 1)));

        Sender.Send("lab/rig1/rows", "R1", 1, 3);
        Sender.Send("lab/rig1/rows", "R1", 4, 2);
        Sender.Send("lab/rig1/rows", "R1", 4, 2); // again, as after a broker's restart
        Sender.Send("lab/rig1/rows", "R1", 1, 3); // again
        Sender.Send("lab/rig1/rows", "R1", 9, 2); // 6 to 8 dropped by the recorder
        Sender.Send("lab/rig1/rows", "R2", 1, 2); // the recorder started again
        ASSERT_TRUE(WaitForFile(Rig1, RowsOf(1, 5) + RowsOf(9, 10) + RowsOf(1, 2)))
            << ReadFile(Rig1);
    }
    // Stopped and started again: what it has is remembered.
    {
        TArchive Running(Archive, Broker.Port(), Errors);
        Sender.Send("lab/rig1/rows", "R2", 1, 2); // again
        Sender.Send("lab/rig1/rows", "R2", 3, 1);
        ASSERT_TRUE(WaitForFile(Rig1, RowsOf(1, 5) + RowsOf(9, 10) + RowsOf(1, 3)))
            << ReadFile(Rig1);
    }
    EXPECT_EQ(ReadFile(Errors),
              "archive-rows: lab_rig1: rows 6 to 8 of recording R1 were not published\n");
}

} // namespace
