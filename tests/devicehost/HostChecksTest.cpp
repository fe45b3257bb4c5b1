// The lengths each side checks: the real host ends with status 4 on a request that breaks the
// protocol, and the hosted library refuses a reply that does, as it would a crash.

#include "devicehost/HostedScript.h"
#include "platform/PipedChild.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace DeviceHost;
using TTransfer = TPipedChild::TTransfer;

// A request as raw bytes: a head, then the u32 fields given.
std::vector<uint8_t> Raw(uint32_t Kind, std::vector<uint32_t> Fields, uint32_t ExtraBytes = 0) {
    std::vector<uint8_t> Bytes(HeadBytes + Fields.size() * 4 + ExtraBytes);
    const uint32_t Body = uint32_t(Bytes.size() - HeadBytes);
    std::memcpy(Bytes.data(), &Kind, 4);
    std::memcpy(Bytes.data() + 4, &Body, 4);
    if (!Fields.empty())
        std::memcpy(Bytes.data() + HeadBytes, Fields.data(), Fields.size() * 4);
    return Bytes;
}

struct TBadRequest {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

const TBadRequest BadRequests[] = {
    {"NoSuchKind", Raw(9, {0})},
    {"AReplyForARequest", Raw(ReplyOffset + 2, {0})},
    {"GetDevicesWithABody", Raw(2, {0})},
    // ADC_ReadData with a capacity of a million scans, the records claimed and not sent.
    {"ScanCapacityBeyondTheBound", Raw(7, {0, 7, 1000000, 2, 1000000, 0, 0}, 2)},
    // A body that claims more than any ADC_ReadData may have: refused from the head alone.
    {"BodyBeyondTheBound",
     [] {
         auto Bytes = Raw(7, {});
         const uint32_t Huge = 0x7FFFFFFF;
         std::memcpy(Bytes.data() + 4, &Huge, 4);
         return Bytes;
     }()},
    // A name buffer of 5 bytes for a capacity of 10.
    {"NameBufferShorterThanItsCapacity", Raw(3, {0, 2 | 4, 0, 10, 0, 0, 5}, 5)},
    // ADC_SetConfig with two bytes more than its fields add up to.
    {"TrailingBytes", Raw(5, {0, 1 | 2, 2, 2}, 4)},
    // ADC_BulkContinuousEnd marking an argument it does not have.
    {"UnknownPointerBit", Raw(8, {0, 2, 0})},
    // A head and half a body, then the end.
    {"EndsEarly",
     [] {
         auto Bytes = Raw(4, {0, 0});
         Bytes.resize(Bytes.size() - 3);
         return Bytes;
     }()},
};

class HostRefuses : public testing::TestWithParam<TBadRequest> {};

TEST_P(HostRefuses, ARequestThatBreaksTheProtocol) {
    TScratchDir Dir;
    const THostedOptions Options = ScriptedHostOptions(Dir, "mask 1\n");
    TPipedChild Host;
    ASSERT_EQ(Host.Start(Options.HostPath, {Options.LibraryPath},
                         {EssentialEnvironmentNames(), Options.Environment}),
              0);
    const auto Until = std::chrono::steady_clock::now() + 60s;
    uint8_t Head[HeadBytes];
    ASSERT_EQ(Host.Receive(Head, HeadBytes, Until), TTransfer::Done);
    std::vector<uint8_t> Hello(ReadHead(Head).BodyBytes);
    ASSERT_EQ(Host.Receive(Hello.data(), Hello.size(), Until), TTransfer::Done);

    // A sound request first: the host serves.
    const auto Sound = Raw(2, {});
    ASSERT_EQ(Host.Send(Sound.data(), Sound.size(), Until), TTransfer::Done);
    uint8_t Reply[HeadBytes + 4];
    ASSERT_EQ(Host.Receive(Reply, sizeof Reply, Until), TTransfer::Done);
    uint32_t Mask = 0;
    std::memcpy(&Mask, Reply + HeadBytes, 4);
    EXPECT_EQ(Mask, 1u);

    const auto& Bad = GetParam().Bytes;
    ASSERT_EQ(Host.Send(Bad.data(), Bad.size(), Until), TTransfer::Done);
    if (GetParam().Name == std::string("EndsEarly"))
        Host.CloseInput();
    EXPECT_EQ(Host.Receive(Reply, 1, Until), TTransfer::Closed);
    ASSERT_TRUE(Host.WaitEnd(Until));
    EXPECT_EQ(Host.Ending(), "exit status 4");
    // Only the sound request reached the library.
    EXPECT_EQ(ReadFile(Dir.File("calls")), "GetDevices\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, HostRefuses, testing::ValuesIn(BadRequests),
                         [](const testing::TestParamInfo<TBadRequest>& Info) {
                             return std::string(Info.param.Name);
                         });

struct TBadReply {
    const char* Lie;
    std::string How;
};

const TBadReply BadReplies[] = {
    {"oversized-scans", "ADC_ReadData: the reply's scan buffer holds 43, not 42"},
    {"oversized-name", "ADC_ReadData: the reply's name buffer holds 257, not 256"},
    {"short-reply", "ADC_ReadData: the reply ends early (1025 bytes)"},
    {"wrong-kind", "the host answered with a message of kind 257, not 263"},
};

class HostedLibraryRefuses : public testing::TestWithParam<TBadReply> {};

TEST_P(HostedLibraryRefuses, AReplyThatBreaksTheProtocolAsACrash) {
    THostedOptions Options;
    Options.HostPath = BAD_HOST_PATH;
    Options.LibraryPath = GetParam().Lie;
    THostedLibrary Hosted(Options);
    const TVordaxLibrary& Library = Hosted.Table();

    const bool Name = GetParam().Lie == std::string("oversized-name");
    uint32_t Status = 0;
    if (Name) {
        uint32_t Size = 256;
        char Buffer[256] = {};
        Status = Library.QueryDeviceInfo(0, nullptr, &Size, Buffer, nullptr, nullptr);
        EXPECT_EQ(Size, 256u);
    } else {
        uint8_t Config[2] = {1, 2};
        uint32_t Count = 42;
        TScanRecord Scans[42] = {};
        Status = Library.ADC_ReadData(0, Config, &Count, Scans, 0.015);
        EXPECT_EQ(Count, 42u);
    }
    EXPECT_EQ(Status, HostedFailureStatus);
    const auto Crash = Hosted.Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->Function, Name ? "QueryDeviceInfo" : "ADC_ReadData");
    std::string How = GetParam().How;
    if (Name)
        How.replace(0, std::string("ADC_ReadData").size(), "QueryDeviceInfo");
    EXPECT_EQ(Crash->How, How);
    // The host was ended: the next call fails at once.
    EXPECT_EQ(Library.GetDevices(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Replies, HostedLibraryRefuses, testing::ValuesIn(BadReplies),
                         [](const testing::TestParamInfo<TBadReply>& Info) {
                             std::string Name = Info.param.Lie;
                             std::erase(Name, '-');
                             return Name;
                         });

TEST(HostedLibraryRefuses, ACapacityBeyondTheBoundBeforeItCopiesIt) {
    THostedScript Host("");
    std::vector<TScanRecord> Scans(MaxScanRecords + 1);
    uint32_t Count = MaxScanRecords + 1;
    EXPECT_EQ(Host.Table().ADC_ReadData(0, nullptr, &Count, Scans.data(), 0), HostedFailureStatus);
    const auto Crash = Host.Hosted().Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->How,
              "ADC_ReadData: a scan buffer of 65537 is beyond the protocol's bound of 65536");
    EXPECT_EQ(Host.Log(), "");
}

TEST(HostedLibraryRefuses, AHostThatNeverAnswersAtTheCallTimeout) {
    THostedOptions Options;
    Options.HostPath = BAD_HOST_PATH;
    Options.LibraryPath = "silent";
    Options.CallTimeout = 500ms;
    THostedLibrary Hosted(Options);
    EXPECT_EQ(Hosted.Table().VORDAX_CloseDevice(0), HostedFailureStatus);
    EXPECT_EQ(Hosted.Crash()->How, "no answer within 500 ms");
}

} // namespace
