// The recorder under a service manager: what systemd's notification socket hears (READY, the
// watchdog's keep-alives from the reading loop and from the waits of the stop, STOPPING), on a
// socket of the test's own; no progress line in the journal; and the secrets it hands over.

#include "platform/ServiceManager.h"
#include "recorder/NotifySocket.h"
#include "recorder/RecorderFixture.h"

#include <algorithm>

namespace {

TEST_F(RecorderTest, TellsTheServiceManagerItIsReadyAliveAndStopping) {
    TNotifySocket Socket((FDir / "notify").string());
    ASSERT_TRUE(Socket.Ready());
    if (!TServiceManager().Supervised())
        GTEST_SKIP() << "built without libsystemd: never supervised";
    for (uint32_t K = 0; K < 200; ++K)
        Library.Reads.push_back(Scans(1 + K, 1));
    EXPECT_EQ(Run({"-t", "1", "-o", "run.csv", "--progress"}), 0);

    const std::vector<std::string> Heard = Socket.Messages();
    ASSERT_GE(Heard.size(), 3u);
    EXPECT_EQ(Heard.front(), "READY=1\nSTATUS=Recording: 0 rows to run.csv");
    const auto Stopping = std::find_if(Heard.begin(), Heard.end(), [](const std::string& Text) {
        return Text.starts_with("STOPPING=1\nSTATUS=Stopping: ");
    });
    ASSERT_NE(Stopping, Heard.end());
    // The stop's own waits keep the watchdog fed too: on a busy machine one of them can come
    // after STOPPING, and nothing else may.
    EXPECT_TRUE(std::all_of(Stopping + 1, Heard.end(),
                            [](const std::string& Text) { return Text == "WATCHDOG=1"; }));
    const auto Alive = std::count(Heard.begin(), Stopping, "WATCHDOG=1");
    // Every 100 ms of a second.
    EXPECT_GE(Alive, 7);
    EXPECT_LE(Alive, 11);
    // The journal keeps every line: no progress line drawn over and over.
    EXPECT_EQ(Messages().find('\r'), std::string::npos) << Messages();
}

// Once the recording has ended by itself, the stop waits for an upload that takes a while: the
// watchdog still hears from the program all along, after STOPPING as before it.
TEST_F(RecorderTest, KeepsTheWatchdogFedWhileTheStopWaitsForAnUpload) {
    TNotifySocket Socket((FDir / "notify").string());
    ASSERT_TRUE(Socket.Ready());
    if (!TServiceManager().Supervised())
        GTEST_SKIP() << "built without libsystemd: never supervised";
    const fs::path Upload = FDir / "upload";
    std::ofstream(Upload) << "#!/bin/sh\nsleep 1.5\n";
    fs::permissions(Upload, fs::perms::owner_all);
    Library.Reads.push_back(Scans(1, 3));
    EXPECT_EQ(Run({"-n", "3", "-o", "run.csv", "--on-close", Upload.string()}), 0) << Messages();

    const std::vector<std::string> Heard = Socket.Messages();
    const auto Stopping = std::find_if(Heard.begin(), Heard.end(), [](const std::string& Text) {
        return Text.starts_with("STOPPING=1\n");
    });
    ASSERT_NE(Stopping, Heard.end());
    // Every 100 ms of the 1.5 s the upload takes.
    EXPECT_GE(std::count(Stopping, Heard.end(), "WATCHDOG=1"), 8);
}

// A secret handed over by the service manager (systemd's LoadCredential=) is found by its name in
// the folder it names, and only there.
TEST(ServiceCredential, IsTheFileOfThatNameInTheManagersFolder) {
    TScratchDir Scratch;
    const fs::path Folder = Scratch.Path();
    std::ofstream(Folder / "mqtt-auth") << "rig1\nsecret\n";
    setenv("CREDENTIALS_DIRECTORY", Folder.c_str(), 1);
    const TServiceManager Service;
    EXPECT_EQ(Service.Credential("mqtt-auth"), (Folder / "mqtt-auth").string());
    EXPECT_EQ(Service.Credential("other"), std::nullopt);
    EXPECT_EQ(Service.Credential("../" + Folder.filename().string() + "/mqtt-auth"), std::nullopt);
    unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(TServiceManager().Credential("mqtt-auth"), std::nullopt);
}

} // namespace
