// What it takes to reach a broker that is not open to all: a user and password from
// --mqtt-auth (never shown), TLS with --ca; and what the broker says of a recorder that
// disappears: its last will, "offline", retained.

#include "publish/Broker.h"
#include "recorder/RecorderFixture.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using namespace BrokerFixture;

#define SKIP_WITHOUT_BROKER()                                                                      \
    if (MosquittoProgram().empty())                                                                \
    GTEST_SKIP() << "no mosquitto broker installed (scripts/install-deps installs it)"

int Shell(const std::string& Command) {
    return std::system((Command + " >/dev/null 2>&1").c_str());
}

class BrokerAccess : public RecorderTest {
  protected:
    void Record500() {
        for (uint32_t K = 0; K < 25; ++K)
            Library.Reads.push_back(Scans(1 + 20 * K, 20));
    }
};

struct TAuthCase {
    const char* Name;
    std::string AuthFile;
    bool Accepted;
    // Handed over by the service manager (systemd's LoadCredential=mqtt-auth:PATH) rather than
    // named by --mqtt-auth.
    bool Credential = false;
};

class Password : public BrokerAccess, public ::testing::WithParamInterface<TAuthCase> {};

TEST_P(Password, ComesFromTheAuthFileAndIsNeverShown) {
    SKIP_WITHOUT_BROKER();
    const std::string Passwords = (FDir / "passwd").string();
    if (Shell("mosquitto_passwd -b -c '" + Passwords + "' rig1 open-sesame") != 0)
        GTEST_SKIP() << "no mosquitto_passwd to make the broker's password file with";
    TBroker Broker(FDir, false, "allow_anonymous false\npassword_file " + Passwords + "\n");
    ASSERT_TRUE(Broker.Start());
    TSubscriber Subscriber(Broker.Port(), "lab/rig1/rows", nullptr, {"rig1", "open-sesame", ""});
    ASSERT_TRUE(Subscriber.WaitSubscribed());
    std::vector<std::string> Args = {
        "-n", "500", "-o", "run.csv", "--publish", Broker.Url("lab/rig1"), "--publish-interval",
        "0.1"};
    if (GetParam().Credential) {
        fs::create_directory(FDir / "credentials");
        std::ofstream(FDir / "credentials" / "mqtt-auth") << GetParam().AuthFile;
        setenv("CREDENTIALS_DIRECTORY", (FDir / "credentials").c_str(), 1);
    } else {
        std::ofstream(FDir / "rig1.auth") << GetParam().AuthFile;
        Args.insert(Args.end(), {"--mqtt-auth", (FDir / "rig1.auth").string()});
    }
    Record500();

    const int Status = Run(Args);
    unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(Status, 0);
    const std::string Text = Messages();
    EXPECT_EQ(Text.find("sesame"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("guess"), std::string::npos) << Text;
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, 500));
    if (GetParam().Accepted) {
        EXPECT_TRUE(Subscriber.WaitFor("lab/rig1/rows", RowsOf(1, 500)));
        EXPECT_EQ(MessageLines().back(),
                  "All 500 rows published to " + Broker.Url("lab/rig1") + ".");
    } else {
        EXPECT_NE(Text.find("The broker at 127.0.0.1:" + std::to_string(Broker.Port()) +
                            " refused the connection: Not authorized; trying again.\n"),
                  std::string::npos)
            << Text;
        EXPECT_TRUE(MessageLines().back().starts_with("500 rows not published to ")) << Text;
        // It never had the broker, so it cannot have lost it.
        EXPECT_EQ(Text.find("Lost the broker"), std::string::npos) << Text;
        EXPECT_EQ(Subscriber.Rows("lab/rig1/rows"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Password,
                         ::testing::Values(TAuthCase{"Right", "rig1\nopen-sesame\n", true},
                                           TAuthCase{"Wrong", "rig1\nguess\n", false},
                                           TAuthCase{"FromTheServiceManager", "rig1\nopen-sesame\n",
                                                     true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TDenialCase {
    const char* Name;
    std::string Topic;
    std::string Acl;                  // the broker's ACL file, if any
    std::vector<std::string> Refused; // the topics the broker refuses, as told
};

class Denial : public BrokerAccess, public ::testing::WithParamInterface<TDenialCase> {};

// A broker that takes the connection and refuses what is published (an ACL; "$SYS/..." is the
// broker's own) says so in its acknowledgement (MQTT 5's reason code): the recorder says it once
// when it happens and counts the rows as not published, never as published.
TEST_P(Denial, IsToldAndCountedAsRowsNotPublished) {
    SKIP_WITHOUT_BROKER();
    std::string Extra = "allow_anonymous true\n";
    if (!GetParam().Acl.empty()) {
        std::ofstream(FDir / "acl") << GetParam().Acl;
        Extra += "acl_file " + (FDir / "acl").string() + "\n";
    }
    TBroker Broker(FDir, false, Extra);
    ASSERT_TRUE(Broker.Start());
    Record500();
    const std::string Url = Broker.Url(GetParam().Topic);
    EXPECT_EQ(Run({"-n", "500", "-o", "run.csv", "--publish", Url, "--publish-interval", "0.1"}), 0)
        << Messages();
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, 500));
    const std::vector<std::string> Lines = MessageLines();
    const std::string Where = "The broker at 127.0.0.1:" + std::to_string(Broker.Port());
    for (const std::string& Topic : GetParam().Refused)
        EXPECT_EQ(
            std::count(Lines.begin(), Lines.end(),
                       Where + " refuses what is published to " + Topic + ": Not authorized."),
            1)
            << Messages();
    EXPECT_EQ(Lines.back(), "500 rows not published to " + Url +
                                " (500 refused by the broker: Not authorized); 0 rows published. "
                                "The log has them all.")
        << Messages();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Denial,
    ::testing::Values(
        TDenialCase{"AclOnTheRows",
                    "lab/rig1",
                    "topic readwrite lab/rig1/status\ntopic read lab/rig1/rows\n",
                    {"lab/rig1/rows"}},
        TDenialCase{"BrokersOwnTopics", "$SYS/rig1", "", {"$SYS/rig1/rows", "$SYS/rig1/status"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(BrokerAccess, AnAuthFileWithoutAUserIsRefusedBeforeTheStart) {
    std::ofstream(FDir / "empty.auth") << "\n";
    EXPECT_EQ(Run({"-n", "5", "-o", "run.csv", "--publish", "mqtt://127.0.0.1:1/x", "--mqtt-auth",
                   (FDir / "empty.auth").string()}),
              2);
    EXPECT_EQ(MessageLines(), (std::vector<std::string>{"questrovia-record: --mqtt-auth: " +
                                                        (FDir / "empty.auth").string() +
                                                        " has no user name on its first line"}));
    EXPECT_FALSE(fs::exists("run.csv"));
}

// A configuration saved in Windows-1252 gives a topic that is not UTF-8, which a broker would
// take the connection for and drop: refused before anything starts, as a bad option is.
TEST_F(BrokerAccess, ATopicThatIsNotUtf8IsRefusedBeforeTheStart) {
    std::ofstream(FDir / "rig.conf") << "publish mqtt://127.0.0.1:1/lab/r\xE9sultat\n";
    // Rows enough for the run, so that a topic let through ends it rather than waits for ever.
    Library.Reads.push_back(Scans(1, 5));
    EXPECT_EQ(Run({"-n", "5", "-o", "run.csv", "--config", (FDir / "rig.conf").string()}), 2);
    EXPECT_EQ(MessageLines(),
              (std::vector<std::string>{
                  "questrovia-record: bad address 'mqtt://127.0.0.1:1/lab/r\xE9sultat' "
                  "for --publish: the topic is not UTF-8 (byte 0xE9 after 'lab/r'): "
                  "write it in UTF-8"}));
    EXPECT_FALSE(fs::exists("run.csv"));
}

// mqtts:// with a broker whose certificate a CA of the test's own signed for 127.0.0.1.
TEST_F(BrokerAccess, TlsWithTheCaGiven) {
    SKIP_WITHOUT_BROKER();
    const std::string D = FDir.string();
    if (!MakeCertificates(FDir))
        GTEST_SKIP() << "no openssl to make the test's certificates with";
    TBroker Broker(FDir, false, TlsListener(FDir));
    ASSERT_TRUE(Broker.Start());
    TSubscriber Subscriber(Broker.Port(), "lab/tls/rows", nullptr, {"", "", D + "/ca.pem"});
    ASSERT_TRUE(Subscriber.WaitSubscribed());
    Record500();
    EXPECT_EQ(Run({"-n", "500", "-o", "run.csv", "--publish", Broker.Url("lab/tls", "mqtts"),
                   "--ca", D + "/ca.pem", "--publish-interval", "0.1"}),
              0)
        << Messages();
    EXPECT_TRUE(Subscriber.WaitFor("lab/tls/rows", RowsOf(1, 500)));
    EXPECT_EQ(MessageLines().back(),
              "All 500 rows published to " + Broker.Url("lab/tls", "mqtts") + ".");
}

#ifdef RECORDER_PATH
// A recorder killed outright cannot say goodbye: the broker says it for it, and keeps saying it
// to whoever subscribes later.
TEST(LastWill, SaysOfflineForARecorderThatDisappears) {
    SKIP_WITHOUT_BROKER();
    std::string Template = (fs::path(::testing::TempDir()) / "will-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    const fs::path Dir = Template;
    TBroker Broker(Dir, false);
    ASSERT_TRUE(Broker.Start());
    TSubscriber Watcher(Broker.Port(), "lab/rig9/status");
    ASSERT_TRUE(Watcher.WaitSubscribed());
    const std::string Log = (Dir / "run.csv").string(), Url = Broker.Url("lab/rig9");
    const pid_t Pid = fork();
    if (Pid == 0) {
        execl(RECORDER_PATH, RECORDER_PATH, "-q", "-o", Log.c_str(), "--publish", Url.c_str(),
              nullptr);
        _exit(127);
    }
    const bool Online = Watcher.WaitFor("lab/rig9/status", "file: " + Log + "\n");
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    EXPECT_TRUE(Online);
    EXPECT_TRUE(Watcher.WaitFor("lab/rig9/status", "offline\n"));
    TSubscriber Later(Broker.Port(), "lab/rig9/status");
    ASSERT_TRUE(Later.WaitSubscribed());
    EXPECT_TRUE(Later.WaitFor("lab/rig9/status", "offline\n"));
    const auto Messages = Later.Messages();
    ASSERT_FALSE(Messages.empty());
    EXPECT_TRUE(Messages.front().Retained);
    fs::remove_all(Dir);
}
#endif

} // namespace
