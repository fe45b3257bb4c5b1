// A broker that is not there, or not yet: the publisher tries again from the first failure on,
// with the growing delay, until the broker takes the rows; and whatever keeps it from the broker
// (nobody listening, a broker that never answers, a certificate it cannot check) is said within
// seconds, once.

#include "core/CsvFormat.h"
#include "publish/Broker.h"
#include "publish/Publisher.h"
#include "recorder/RecorderFixture.h"

#include <algorithm>

namespace {

using namespace BrokerFixture;

#define SKIP_WITHOUT_BROKER()                                                                      \
    if (MosquittoProgram().empty())                                                                \
    GTEST_SKIP() << "no mosquitto broker installed (scripts/install-deps installs it)"

std::string RowsFrom(uint32_t First, uint32_t Count) {
    std::string Rows;
    for (uint32_t K = First; K < First + Count; ++K)
        AppendCsvRow(Rows, K, K * 0.5, -1.0 * K, '.');
    return Rows;
}

// What a publisher said, gathered as a recording gathers it.
class TSaid {
  public:
    explicit TSaid(TPublisher& Publisher) : FPublisher(Publisher) {}
    void Take() {
        for (std::string& Line : FPublisher.TakeLines())
            FLines.push_back(std::move(Line));
    }
    // Waits until a line starts with Start; how long that took.
    std::optional<std::chrono::milliseconds> WaitFor(const std::string& Start,
                                                     std::chrono::seconds Limit) {
        const auto Began = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - Began < Limit) {
            Take();
            if (Count(Start) > 0)
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - Began);
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    size_t Count(const std::string& Start) const {
        return size_t(std::count_if(FLines.begin(), FLines.end(), [&](const std::string& Line) {
            return Line.starts_with(Start);
        }));
    }
    const std::vector<std::string>& Lines() const { return FLines; }

  private:
    TPublisher& FPublisher;
    std::vector<std::string> FLines;
};

struct TLateCase {
    const char* Name;
    bool
        WrongCertificateFirst; // a broker whose certificate --ca cannot check, before the right one
    std::string FirstLine;     // after "Cannot reach the broker at 127.0.0.1:PORT yet: "
};

class LateBroker : public RecorderTest, public ::testing::WithParamInterface<TLateCase> {};

// Rows for five seconds; the broker that takes them comes after three. Nothing is lost: the
// publisher keeps trying (after 1, 2, 4 s) from its very first failure on.
TEST_P(LateBroker, IsTriedAgainUntilItTakesTheRows) {
    SKIP_WITHOUT_BROKER();
    const bool Tls = GetParam().WrongCertificateFirst;
    if (Tls && !(MakeCertificates(FDir / "right") && MakeCertificates(FDir / "wrong")))
        GTEST_SKIP() << "no openssl to make the test's certificates with";
    TBroker Broker(FDir, false, Tls ? TlsListener(FDir / "right") : "allow_anonymous true\n");
    std::optional<TBroker> Impostor;
    if (Tls) {
        fs::create_directories(FDir / "impostor");
        Impostor.emplace(FDir / "impostor", false, TlsListener(FDir / "wrong"), Broker.Port());
        ASSERT_TRUE(Impostor->Start());
    }

    TPublishSettings Settings;
    Settings.Url = Broker.Url("lab/late", Tls ? "mqtts" : "mqtt");
    if (Tls)
        Settings.CaFile = (FDir / "right" / "ca.pem").string();
    Settings.Interval = 100ms;
    std::unique_ptr<TPublisher> Publisher = StartPublisher(Settings);
    TSaid Said(*Publisher);
    uint32_t Next = 1;
    const auto Began = std::chrono::steady_clock::now();
    bool Started = false;
    for (auto Now = Began; Now - Began < 5s; Now = std::chrono::steady_clock::now()) {
        if (!Started && Now - Began >= 3s) {
            if (Impostor)
                Impostor->Stop();
            ASSERT_TRUE(Broker.Start());
            Started = true;
        }
        Publisher->Add(RowsFrom(Next, 20), 20);
        Next += 20;
        Said.Take();
        std::this_thread::sleep_for(20ms);
    }
    // The broker comes at 3 s, the fourth attempt at about 7 s; on a loaded machine the fifth,
    // at 15 s, or the sixth, at 31 s, may be the first to find it.
    EXPECT_TRUE(Said.WaitFor("Publishing to the broker at 127.0.0.1:", 45s))
        << ::testing::PrintToString(Said.Lines());
    const TPublishOutcome Outcome = Publisher->Finish(10s);
    Said.Take();

    EXPECT_EQ(Outcome.Published, Next - 1);
    EXPECT_EQ(Outcome.Dropped + Outcome.Unsent + Outcome.Denied, 0u);
    const std::string Cannot =
        "Cannot reach the broker at 127.0.0.1:" + std::to_string(Broker.Port()) + " yet: ";
    // Each reason once, however many attempts it stopped: the first is the one set up here (the
    // moment the broker is swapped may show another).
    ASSERT_GE(Said.Lines().size(), 1u);
    EXPECT_EQ(Said.Lines().front(), Cannot + GetParam().FirstLine);
    EXPECT_EQ(Said.Count(Cannot + GetParam().FirstLine), 1u)
        << ::testing::PrintToString(Said.Lines());
    EXPECT_EQ(Said.Count("Lost the broker"), 0u) << ::testing::PrintToString(Said.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateBroker,
    ::testing::Values(TLateCase{"NotThereYet", false, "Connection refused; trying again."},
                      TLateCase{"WrongCertificateFirst", true,
                                "TLS: certificate verify failed; trying again."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TUnreachableCase {
    const char* Name;
    std::string Line; // after "Cannot reach the broker at 127.0.0.1:PORT yet: "
};

class Unreachable : public RecorderTest, public ::testing::WithParamInterface<TUnreachableCase> {};

// No silence: what keeps the rows from the broker is said within seconds, and once.
TEST_P(Unreachable, IsSaidWithinSeconds) {
    SKIP_WITHOUT_BROKER();
    TSilentListener Silent;
    std::optional<TBroker> Broker;
    TPublishSettings Settings;
    int Port = 0;
    if (std::string(GetParam().Name) == "NoAnswer") {
        ASSERT_NE(Silent.Port(), 0);
        Port = Silent.Port();
        Settings.Url = "mqtt://127.0.0.1:" + std::to_string(Port) + "/lab/x";
    } else {
        // A broker whose certificate a private CA signed, and no --ca for it.
        if (!MakeCertificates(FDir / "private"))
            GTEST_SKIP() << "no openssl to make the test's certificates with";
        Broker.emplace(FDir, false, TlsListener(FDir / "private"));
        ASSERT_TRUE(Broker->Start());
        Port = Broker->Port();
        Settings.Url = Broker->Url("lab/x", "mqtts");
    }
    std::unique_ptr<TPublisher> Publisher = StartPublisher(Settings);
    TSaid Said(*Publisher);
    const std::string Line =
        "Cannot reach the broker at 127.0.0.1:" + std::to_string(Port) + " yet: " + GetParam().Line;
    const auto After = Said.WaitFor(Line, 20s);
    ASSERT_TRUE(After) << ::testing::PrintToString(Said.Lines());
    EXPECT_LT(*After, 10s);
    Publisher->Add(RowsFrom(1, 20), 20);
    const TPublishOutcome Outcome = Publisher->Finish(0ms);
    Said.Take();
    EXPECT_EQ(Outcome.Unsent, 20u);
    EXPECT_EQ(Said.Count("Cannot reach the broker"), 1u) << ::testing::PrintToString(Said.Lines());
    EXPECT_EQ(Said.Count("Lost the broker"), 0u) << ::testing::PrintToString(Said.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unreachable,
    ::testing::Values(TUnreachableCase{"NoAnswer", "no answer within 5 s; trying again."},
                      TUnreachableCase{"PrivateCaWithoutCa",
                                       "TLS: certificate verify failed (--ca names the authority "
                                       "that signed the broker's certificate); trying again."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
