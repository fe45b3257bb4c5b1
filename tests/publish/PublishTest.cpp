// Publishing to a real broker (Debian's mosquitto, started here on 127.0.0.1): every row arrives
// once and in order, the status says online and then offline; a broker that goes away for a few
// seconds loses nothing within the buffer's bound, and beyond it the dropped rows are counted.

#include "Broker.h"
#include "CsvFormat.h"
#include "Exceptions.h"
#include "Publisher.h"
#include "RecorderFixture.h"

#include <atomic>

namespace {

using namespace BrokerFixture;

#define SKIP_WITHOUT_BROKER()                                                                      \
    if (MosquittoProgram().empty())                                                                \
    GTEST_SKIP() << "no mosquitto broker installed (scripts/install-deps installs it)"

class PublishTest : public RecorderTest {};

TEST_F(PublishTest, EveryRowArrivesOnceAndInOrderWithTheStatusAroundThem) {
    SKIP_WITHOUT_BROKER();
    TBroker Broker(FDir, false);
    ASSERT_TRUE(Broker.Start());
    TSubscriber Subscriber(Broker.Port(), "lab/rig1/#");
    ASSERT_TRUE(Subscriber.WaitSubscribed());
    for (uint32_t K = 0; K < 100; ++K)
        Library.Reads.push_back(Scans(1 + 20 * K, 20));

    ASSERT_EQ(Run({"-n", "2000", "-o", "run.csv", "--publish", Broker.Url("lab/rig1"),
                   "--publish-interval", "0.1"}),
              0)
        << Messages();
    EXPECT_TRUE(Subscriber.WaitFor("lab/rig1/status", "offline\n"));
    // The log's own bytes, without its header.
    EXPECT_TRUE(Subscriber.Joined("lab/rig1/rows") == RowsOf(1, 2000))
        << "rows missing, doubled or out of order";
    EXPECT_EQ(ReadFile("run.csv"), Header + RowsOf(1, 2000));
    std::vector<std::string> Statuses;
    size_t RowMessages = 0;
    for (const auto& Message : Subscriber.Messages()) {
        if (Message.Topic == "lab/rig1/status")
            Statuses.push_back(Message.Payload);
        else
            ++RowMessages;
    }
    // One message per interval at most: 2000 rows over about 1.5 s of reads.
    EXPECT_LE(RowMessages, 25u);
    EXPECT_EQ(Statuses,
              (std::vector<std::string>{"online\ndevice: [0] Scripted(8180)\nranges: \u00B110V "
                                        "\u00B110V\nfile: run.csv\n",
                                        "offline\n"}));
    EXPECT_EQ(MessageLines().back(), "All 2000 rows published to " + Broker.Url("lab/rig1") + ".");
}

// Rows k from First on, in the log's bytes, as a recording hands them over.
std::string RowsFrom(uint32_t First, uint32_t Count) {
    std::string Rows;
    for (uint32_t K = First; K < First + Count; ++K)
        AppendCsvRow(Rows, K, K * 0.5, -1.0 * K, '.');
    return Rows;
}

struct TOutageCase {
    const char* Name;
    std::chrono::milliseconds Buffer;
    bool Lossless;
};

class BrokerAway : public PublishTest, public ::testing::WithParamInterface<TOutageCase> {};

// The broker stops for three seconds while rows keep coming at 1,000 a second. A subscriber whose
// session the broker keeps gets every row once, in order, when the buffer covers the outage;
// with a shorter buffer the rows that waited too long are dropped, counted and said, and the rest
// still arrive in order.
TEST_P(BrokerAway, RowsWaitForItUpToTheBuffersBound) {
    SKIP_WITHOUT_BROKER();
    TBroker Broker(FDir, true);
    ASSERT_TRUE(Broker.Start());
    auto Subscriber = std::make_unique<TSubscriber>(Broker.Port(), "lab/rig2/rows", "subscriber");
    ASSERT_TRUE(Subscriber->WaitSubscribed());

    TPublishSettings Settings;
    Settings.Url = Broker.Url("lab/rig2");
    Settings.Buffer = GetParam().Buffer;
    Settings.Interval = std::chrono::milliseconds(100);
    std::unique_ptr<TPublisher> Publisher = StartPublisher(Settings);
    std::vector<std::string> Said;
    const auto Take = [&] {
        for (std::string& Line : Publisher->TakeLines())
            Said.push_back(std::move(Line));
    };

    // 20 rows every 20 ms for 6 s; the broker is away from the first second to the fourth.
    uint32_t Next = 1;
    const auto Began = std::chrono::steady_clock::now();
    bool Stopped = false, Restarted = false;
    for (auto Now = Began; Now - Began < 6s; Now = std::chrono::steady_clock::now()) {
        if (!Stopped && Now - Began >= 1s) {
            Broker.Stop();
            Stopped = true;
        }
        if (!Restarted && Now - Began >= 4s) {
            ASSERT_TRUE(Broker.Start());
            Restarted = true;
        }
        Publisher->Add(RowsFrom(Next, 20), 20);
        Next += 20;
        Take();
        std::this_thread::sleep_for(20ms);
    }
    const TPublishOutcome Outcome = Publisher->Finish(10s);
    Take();
    const uint32_t Total = Next - 1;

    EXPECT_EQ(Outcome.Published + Outcome.Dropped + Outcome.Unsent, Total);
    EXPECT_EQ(Outcome.Unsent, 0u);
    EXPECT_TRUE(std::any_of(Said.begin(), Said.end(), [](const std::string& Line) {
        return Line.starts_with("Lost the broker at 127.0.0.1:");
    })) << ::testing::PrintToString(Said);
    EXPECT_TRUE(std::any_of(Said.begin(), Said.end(), [](const std::string& Line) {
        return Line.ends_with(" again.");
    })) << ::testing::PrintToString(Said);

    // Whatever was published reached the subscriber's session.
    const std::string All = RowsFrom(1, Total);
    ASSERT_TRUE(Subscriber->WaitFor("lab/rig2/rows", All.substr(All.size() - 200)));
    const std::string Got = Subscriber->Joined("lab/rig2/rows");
    if (GetParam().Lossless) {
        EXPECT_EQ(Outcome.Dropped, 0u);
        EXPECT_TRUE(Got == All) << "rows lost, doubled or out of order";
    } else {
        EXPECT_GT(Outcome.Dropped, 0u);
        EXPECT_TRUE(std::any_of(Said.begin(), Said.end(), [](const std::string& Line) {
            return Line.find(" rows dropped from publishing: ") != std::string::npos;
        })) << ::testing::PrintToString(Said);
        // The rows that came are the first and the last, each once, with one gap between.
        const size_t Gap = std::mismatch(Got.begin(), Got.end(), All.begin()).first - Got.begin();
        ASSERT_LT(Gap, Got.size());
        const std::string After = Got.substr(Gap);
        EXPECT_TRUE(All.ends_with(After)) << "rows after the gap out of order";
        EXPECT_EQ(std::count(Got.begin(), Got.end(), '\n'), int64_t(Outcome.Published));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokerAway,
                         ::testing::Values(TOutageCase{"WithinTheBuffer", 60s, true},
                                           TOutageCase{"BeyondTheBuffer", 1s, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PublishAddress, IsCheckedBeforeTheRecordingStarts) {
    for (const auto& [Url, Problem] : std::vector<std::pair<std::string, std::string>>{
             {"http://h/t", "use mqtt://HOST[:PORT]/TOPIC or mqtts://HOST[:PORT]/TOPIC"},
             {"mqtt://h", "no topic: use mqtt://HOST[:PORT]/TOPIC"},
             {"mqtt://h:0/t", "bad port '0': use 1 to 65535"},
             {"mqtt://h/lab/+", "the topic is one to publish to: no wildcards (+ or #)"},
             {"mqtt://[::1/t", "no ] after the IPv6 address"}}) {
        TPublishSettings Settings;
        Settings.Url = Url;
        try {
            StartPublisher(Settings);
            ADD_FAILURE() << Url << " accepted";
        } catch (const Exception& Error) {
            EXPECT_EQ(Error.Message(), "bad address '" + Url + "' for --publish: " + Problem);
        }
    }
}

} // namespace
