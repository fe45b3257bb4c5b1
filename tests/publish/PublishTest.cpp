// Publishing to a real broker (Debian's mosquitto, started here on 127.0.0.1): every row arrives
// once and in order, each message with its place in the recording, the status says online and
// then offline; a broker that goes away for a few seconds loses nothing within the buffer's bound,
// and beyond it the dropped rows are counted, said and the only ones missing; a broker that is not
// there yet at the start is tried again until it is.

#include "core/CsvFormat.h"
#include "core/Exceptions.h"
#include "publish/Broker.h"
#include "publish/PublishAddress.h"
#include "publish/Publisher.h"
#include "recorder/RecorderFixture.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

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

    // Each message of rows says where its rows are in the recording, by which a subscriber
    // tells a message it gets twice from the next one.
    uint64_t Next = 1;
    std::string Recording;
    for (const auto& Message : Subscriber.Messages()) {
        if (Message.Topic != "lab/rig1/rows")
            continue;
        const auto Rows = std::count(Message.Payload.begin(), Message.Payload.end(), '\n');
        ASSERT_EQ(Message.Properties.size(), 3u) << ::testing::PrintToString(Message.Properties);
        EXPECT_EQ(Message.Properties.at("first-row"), std::to_string(Next));
        EXPECT_EQ(Message.Properties.at("rows"), std::to_string(Rows));
        EXPECT_TRUE(Message.Payload.starts_with(std::to_string(Next) + ","));
        if (Recording.empty())
            Recording = Message.Properties.at("recording");
        EXPECT_EQ(Message.Properties.at("recording"), Recording);
        Next += Rows;
    }
    EXPECT_EQ(Next, 2001u);
    // The moment the recording began, in UTC.
    EXPECT_EQ(Recording.size(), 23u) << Recording;
    EXPECT_TRUE(Recording.ends_with("Z")) << Recording;
}

// A disk that fills up while the broker is there: the rows the file cannot take still go to the
// broker, and the end lines say what the log has and what was published. In a child whose files
// may not grow beyond 16 KiB, as a full disk makes them.
TEST_F(PublishTest, RowsTheFullDiskCannotTakeStillGoToTheBroker) {
    SKIP_WITHOUT_BROKER();
    TBroker Broker(FDir, false);
    ASSERT_TRUE(Broker.Start());
    TSubscriber Subscriber(Broker.Port(), "lab/full/rows");
    ASSERT_TRUE(Subscriber.WaitSubscribed());
    for (uint32_t K = 0; K < 100; ++K)
        Library.Reads.push_back(Scans(1 + 20 * K, 20));
    const std::string Url = Broker.Url("lab/full");
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot follow a process with threads (the subscriber's) into "
                    "a forked child that starts threads of its own; the plain and the "
                    "AddressSanitizer runs have this test";
#endif
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &Limit);
        _exit(Run({"-n", "2000", "-o", "run.csv", "--min-free", "0", "--publish", Url,
                   "--publish-interval", "0.1"}));
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status)) << Status;

    const std::string File = ReadFile("run.csv");
    ASSERT_LE(File.size(), 16384u);
    const auto Saved = std::count(File.begin(), File.end(), '\n') - 1;
    ASSERT_GT(Saved, 0);
    ASSERT_LT(Saved, 2000);
    EXPECT_EQ(File, Header + RowsOf(1, uint32_t(Saved)));
    EXPECT_TRUE(Subscriber.WaitFor("lab/full/rows", RowsOf(1981, 2000)));
    EXPECT_TRUE(Subscriber.Rows("lab/full/rows") == RowsOf(1, 2000)) << "rows missing";
    const std::vector<std::string> Lines = MessageLines();
    const std::string NotSaved = std::to_string(2000 - Saved) + " rows";
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "Logged to " + std::to_string(Saved) + "\u00B5s; " + NotSaved +
                            " were not saved."),
              Lines.end())
        << Messages();
    EXPECT_EQ(Lines.back(), "All 2000 rows published to " + Url + ", the " + NotSaved +
                                " the log lacks among them.")
        << Messages();
}

// Rows k from First on, in the log's bytes, as a recording hands them over.
std::string RowsFrom(uint32_t First, uint32_t Count) {
    std::string Rows;
    for (uint32_t K = First; K < First + Count; ++K)
        AppendCsvRow(Rows, K, K * 0.5, -1.0 * K, '.');
    return Rows;
}

// Rows 1 to Total less those the outcome says were not published.
std::string PublishedRows(uint32_t Total, const TPublishOutcome& Outcome) {
    std::string Rows;
    uint32_t Next = 1;
    for (const TRowSpan& Span : Outcome.NotPublished) {
        Rows += RowsFrom(Next, uint32_t(Span.First) - Next);
        Next = uint32_t(Span.First + Span.Count);
    }
    return Rows + RowsFrom(Next, Total + 1 - Next);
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

    // 20 rows every 20 ms for 6 s; the broker is away from the first second to the fourth. The
    // rows go on until a second after the publisher is back (its next attempt may come at 8 s,
    // later on a loaded machine), so that the last rows are published whatever the buffer.
    uint32_t Next = 1;
    const auto Began = std::chrono::steady_clock::now();
    bool Stopped = false, Restarted = false;
    std::optional<std::chrono::steady_clock::time_point> Back;
    for (auto Now = Began; Now - Began < 6s || !Back || Now - *Back < 1s;
         Now = std::chrono::steady_clock::now()) {
        ASSERT_LT(Now - Began, 60s) << "never back: " << ::testing::PrintToString(Said);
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
        if (!Back && std::any_of(Said.begin(), Said.end(),
                                 [](const std::string& Line) { return Line.ends_with(" again."); }))
            Back = Now;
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

    // Whatever was published reached the subscriber's session, each row once (a broker stopped
    // in the middle of a delivery sends that message again: the subscriber drops the repeat by
    // its place in the recording), and the rows missing are the rows dropped, no more.
    const std::string All = RowsFrom(1, Total);
    ASSERT_TRUE(Subscriber->WaitFor("lab/rig2/rows", All.substr(All.size() - 200)));
    size_t Repeats = 0, Late = 0;
    const std::string Got = Subscriber->Rows("lab/rig2/rows", &Repeats, &Late);
    EXPECT_EQ(Late, 0u) << "a message overtook an older one";
    EXPECT_TRUE(Got == PublishedRows(Total, Outcome)) << "rows lost, doubled or out of order";
    EXPECT_EQ(uint64_t(std::count(Got.begin(), Got.end(), '\n')), Outcome.Published);
    if (Repeats > 0)
        std::cout << Repeats << " messages came twice and were dropped by their place\n";
    if (GetParam().Lossless) {
        EXPECT_EQ(Outcome.Dropped, 0u);
        EXPECT_TRUE(Got == All) << "rows lost, doubled or out of order";
    } else {
        EXPECT_GT(Outcome.Dropped, 0u);
        // One line when the dropping began, one with the count when it ended.
        const auto Began = std::count_if(Said.begin(), Said.end(), [](const std::string& Line) {
            return Line.find(" has been away longer than --publish-buffer (1 s): rows are "
                             "dropped from publishing until it is back.") != std::string::npos;
        });
        const auto Ended = std::count_if(Said.begin(), Said.end(), [](const std::string& Line) {
            return Line.ends_with(" rows dropped from publishing while the broker was away.");
        });
        EXPECT_EQ(Began, 1) << ::testing::PrintToString(Said);
        EXPECT_EQ(Ended, 1) << ::testing::PrintToString(Said);
        EXPECT_TRUE(std::find(Said.begin(), Said.end(),
                              std::to_string(Outcome.Dropped) +
                                  " rows dropped from publishing while the broker was away.") !=
                    Said.end())
            << ::testing::PrintToString(Said);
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
             {"mqtt://[::1/t", "no ] after the IPv6 address"},
             // Not UTF-8: Windows-1252, an overlong "/", a sequence cut short, a surrogate.
             {"mqtt://h/lab/r\xE9sultat", "the topic is not UTF-8 (byte 0xE9 after 'lab/r'): write "
                                          "it in UTF-8"},
             {"mqtt://h/lab/\xC0\xAF", "the topic is not UTF-8 (byte 0xC0 after 'lab/'): write it "
                                       "in UTF-8"},
             {"mqtt://h/lab/\xE2\x82", "the topic is not UTF-8 (byte 0xE2 after 'lab/'): write it "
                                       "in UTF-8"},
             {"mqtt://h/\xED\xA0\x80", "the topic is not UTF-8 (byte 0xED after ''): write it in "
                                       "UTF-8"}}) {
        TPublishSettings Settings;
        Settings.Url = Url;
        try {
            StartPublisher(Settings);
            ADD_FAILURE() << Url << " accepted";
        } catch (const Exception& Error) {
            EXPECT_EQ(Error.Message(), "bad address '" + Url + "' for --publish: " + Problem);
        }
    }
    // UTF-8 beyond ASCII is a topic like any other.
    std::string Problem;
    const auto Address =
        ParsePublishAddress("mqtt://h/lab/r\xC3\xA9sultat/\xF0\x9F\x94\xAC", Problem);
    ASSERT_TRUE(Address) << Problem;
    EXPECT_EQ(Address->Topic, "lab/r\xC3\xA9sultat/\xF0\x9F\x94\xAC");
}

} // namespace
