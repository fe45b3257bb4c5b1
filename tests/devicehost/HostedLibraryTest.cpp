// The hosted library against the real device host serving the scripted library: the same calls
// made in process and hosted give the same call log and the same out-parameters, byte for byte;
// a host that crashes, hangs, or cannot start is reported as such.

#include "core/Exceptions.h"
#include "device/ScriptedScript.h"
#include "devicehost/HostedScript.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Everything a series of calls gives back, as text that shows where two differ.
class TOutputs {
  public:
    // Each value gets its own labelled line, so when two outputs differ the failing EXPECT_EQ
    // shows which call and which parameter differ.
    void Add(const std::string& Label, uint32_t Value) {
        FText += Label + " = " + std::to_string(Value) + "\n";
    }
    // Writes the bytes as lowercase hex, two digits a byte, with a new indented line every 32
    // bytes. For example, bytes 0xCC then 0x05 give "cc05".
    void Add(const std::string& Label, const void* Bytes, size_t Count) {
        static const char Digits[] = "0123456789abcdef";
        FText += Label + " =";
        for (size_t I = 0; I < Count; ++I) {
            const auto Byte = static_cast<const uint8_t*>(Bytes)[I];
            FText += I % 32 == 0 ? "\n  " : "";
            FText += Digits[Byte >> 4];
            FText += Digits[Byte & 15];
        }
        FText += "\n";
    }
    const std::string& Text() const { return FText; }

  private:
    std::string FText;
};

using TCalls = void (*)(const TVordaxLibrary& Library, TOutputs& Out);

// A name buffer of 256 bytes as the program offers it, filled with a mark so that every byte the
// library writes, or does not, shows.
void Query(const TVordaxLibrary& Library, TOutputs& Out, uint32_t Index, uint32_t Capacity = 256,
           bool Extras = false) {
    // Every out-parameter starts at its own mark (product 0xAAAAAAAA, extras 0x77 and 0x78), so a
    // value the library leaves alone shows as that mark.
    uint32_t ProductID = 0xAAAAAAAA, NameSize = Capacity, Extra1 = 0x77, Extra2 = 0x78;
    // The buffer holds 300 bytes, more than any Capacity offered here, so a write past the offered
    // size shows among the trailing 0xCC bytes.
    char Name[300];
    std::memset(Name, 0xCC, sizeof Name);
    const uint32_t Status = Library.QueryDeviceInfo(
        Index, &ProductID, &NameSize, Name, Extras ? &Extra1 : nullptr, Extras ? &Extra2 : nullptr);
    const std::string Label = "query " + std::to_string(Index) + "/" + std::to_string(Capacity);
    Out.Add(Label + " status", Status);
    Out.Add(Label + " product", ProductID);
    Out.Add(Label + " size", NameSize);
    // Both extras are folded into one value, Extra1 above the low 8 bits. Extras left alone read
    // 0x7778, which is 30584.
    Out.Add(Label + " extras", Extra1 << 8 | Extra2);
    // All 300 bytes are dumped, not only NameSize of them, so bytes past the reported size are
    // compared as well.
    Out.Add(Label + " name", Name, sizeof Name);
}

// A read into a 42-scan buffer filled with a mark, Capacity of it offered.
void Read(const TVordaxLibrary& Library, TOutputs& Out, const std::string& Label,
          uint32_t Capacity = 42, double Timeout = 0.015, bool NullScans = false,
          bool NullCount = false, bool NullConfig = false) {
    // The buffer is always 42 records, whatever Capacity is offered, so records written past a
    // smaller Capacity show against the 0x5A fill.
    std::vector<TScanRecord> Scans(42);
    std::memset(Scans.data(), 0x5A, Scans.size() * sizeof(TScanRecord));
    // Config starts at {3, 4}, so any write to the block shows in the output.
    uint8_t Config[2] = {3, 4};
    // Count goes in as the capacity offered and is logged as whatever the library leaves in it.
    uint32_t Count = Capacity;
    const uint32_t Status =
        Library.ADC_ReadData(0, NullConfig ? nullptr : Config, NullCount ? nullptr : &Count,
                             NullScans ? nullptr : Scans.data(), Timeout);
    Out.Add(Label + " status", Status);
    Out.Add(Label + " count", Count);
    Out.Add(Label + " config", Config, sizeof Config);
    Out.Add(Label + " scans", Scans.data(), Scans.size() * sizeof(TScanRecord));
}

// Builds names of an exact length: 255, 256 and 257 characters against the 256-byte buffer that
// Query offers.
std::string Repeated(char Letter, size_t Count) {
    return std::string(Count, Letter);
}

// A named case: one script for the scripted library, and the calls to run against it. The calls
// run once in process and once hosted.
struct TEquivalenceCase {
    const char* Name;
    std::string Script;
    TCalls Calls;
};

const TEquivalenceCase Cases[] = {
    {"Discovery",
     "mask 0x35\n"
     "device 0 0x8180 0 - Simulated device\n"
     "device 2 0x8180 0 - " +
         Repeated('a', 255) +
         "\n"
         "device 3 0x8180 0 - " +
         Repeated('b', 256) +
         "\n"
         "device 4 0x8180 0 - " +
         Repeated('c', 257) +
         "\n"
         "device 5 0x1234 7 300 Faulty\n",
     [](const TVordaxLibrary& Library, TOutputs& Out) {
         // Indexes 0 to 6 include 1 and 6, which have no device line in the script, beside the
         // scripted devices.
         Out.Add("devices", Library.GetDevices());
         for (uint32_t Index = 0; Index < 7; ++Index)
             Query(Library, Out, Index);
         // Buffers smaller than the name, of no bytes, and with the extras given.
         Query(Library, Out, 0, 10, true);
         Query(Library, Out, 0, 0);
         Query(Library, Out, 5, 256, true);
         // Null pointers: the name's size, the name, the product.
         char Name[16];
         // The 0xCC fill shows whether a call without a size pointer still writes the name.
         std::memset(Name, 0xCC, sizeof Name);
         uint32_t Size = 16, Product = 1;
         Out.Add("no size", Library.QueryDeviceInfo(0, &Product, nullptr, Name, nullptr, nullptr));
         Out.Add("no size name", Name, sizeof Name);
         Out.Add("no name", Library.QueryDeviceInfo(0, &Product, &Size, nullptr, nullptr, nullptr));
         Out.Add("no name size", Size);
         Out.Add("no product", Library.QueryDeviceInfo(0, nullptr, &Size, Name, nullptr, nullptr));
         Out.Add("no product name", Name, sizeof Name);
     }},
    {"ErrorStatuses",
     "close-status 3\nclear-status 4\nset-config-status 5\nring-start-status 6\n"
     "end-status 7\nend-io-status 9\nread 8 - 1 2 32000\n",
     [](const TVordaxLibrary& Library, TOutputs& Out) {
         Out.Add("close", Library.VORDAX_CloseDevice(1));
         Out.Add("clear", Library.VORDAX_ClearFIFO(0, 2));
         uint8_t Config[2] = {3, 4};
         uint32_t Size = sizeof Config;
         Out.Add("set config", Library.ADC_SetConfig(0, Config, &Size));
         Out.Add("set config size", Size);
         Out.Add("set config block", Config, sizeof Config);
         Out.Add("set config no size", Library.ADC_SetConfig(0, Config, nullptr));
         Out.Add("set config no block", Library.ADC_SetConfig(0, nullptr, &Size));
         Out.Add("ring start", Library.ADC_BulkContinuousRingStart(0, 0x4000000, 64));
         // The failed read goes through Read, so its count, config block and scan buffer are
         // compared too, not only its status.
         Read(Library, Out, "failed read");
         // IOStatus starts at 0x55 so an untouched value shows.
         uint32_t IOStatus = 0x55;
         Out.Add("end", Library.ADC_BulkContinuousEnd(0, &IOStatus));
         Out.Add("end io", IOStatus);
         Out.Add("end no io", Library.ADC_BulkContinuousEnd(0, nullptr));
     }},
    {"TimeStampsAndCounts",
     "read 0 - 1.5 -2.5 nan 0.25 0.5 inf 0 0 -inf 1 1 -1 2 2 1e300 3 3 5e-324 4 4 -0 "
     "nan -nan 32000 0x1p-1074 -0 1.7976931348623157e308\n"
     "read 0 50" +
         [] {
             std::string Scans;
             for (int I = 0; I < 42; ++I)
                 Scans += " " + std::to_string(I) + " " + std::to_string(-I) + " " +
                          std::to_string(I * 32000);
             return Scans;
         }() +
         "\n"
         "read 9 - 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10 11 11 11 12 12 "
         "12\n"
         "read 0 -\n"
         "read 0 - 7 7 7\n"
         "read 0 - 8 8 8\n"
         "read 0 - 9 9 9\n",
     [](const TVordaxLibrary& Library, TOutputs& Out) {
         Read(Library, Out, "odd time stamps");
         Read(Library, Out, "more than asked for");
         // Offers 10 scans with a NaN timeout.
         Read(Library, Out, "failed with scans", 10, std::numeric_limits<double>::quiet_NaN());
         // Offers no scans, with a negative timeout.
         Read(Library, Out, "nothing", 0, -1);
         // Passes no scan buffer, with a timeout of 1e308.
         Read(Library, Out, "no scan buffer", 42, 1e308, true);
         Read(Library, Out, "no count", 42, 0.015, false, true);
         Read(Library, Out, "no block", 42, 0.015, false, false, true);
     }},
    {"NothingScripted", "",
     [](const TVordaxLibrary& Library, TOutputs& Out) {
         // With an empty script, the defaults of each call are compared.
         Out.Add("devices", Library.GetDevices());
         Query(Library, Out, 0);
         Read(Library, Out, "read");
         uint32_t IOStatus = 0x1234;
         Out.Add("end", Library.ADC_BulkContinuousEnd(0, &IOStatus));
         Out.Add("end io", IOStatus);
     }},
};

class HostedEquivalence : public testing::TestWithParam<TEquivalenceCase> {};

// The in-process library lives in its own scope and is destroyed before the host starts. Its call
// log is built from DescribeCall lines, the form the hosted call log is read in.
TEST_P(HostedEquivalence, HostedAndInProcessGiveTheSameCallsAndOutputs) {
    const TEquivalenceCase& Case = GetParam();
    TOutputs InProcess, Hosted;
    std::string InProcessLog;
    {
        TScriptedLibrary Local;
        LoadScript(Local, Case.Script);
        Case.Calls(Local.Table(), InProcess);
        for (const TScriptedCall& Call : Local.Calls)
            InProcessLog += DescribeCall(Call) + "\n";
    }
    THostedScript Host(Case.Script);
    Case.Calls(Host.Table(), Hosted);
    // No call in the series may end the host.
    EXPECT_FALSE(Host.Hosted().Crash());
    EXPECT_EQ(Hosted.Text(), InProcess.Text());
    EXPECT_EQ(Host.Log(), InProcessLog);
    // A non-empty log keeps the log comparison from passing when both sides record nothing.
    EXPECT_NE(InProcessLog, "");
}

// Names each instance after its case, for example Scripts/HostedEquivalence.Discovery.
INSTANTIATE_TEST_SUITE_P(Scripts, HostedEquivalence, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TEquivalenceCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST(HostedLibrary, SaysWhichLibraryItServes) {
    THostedScript Host("");
    EXPECT_EQ(Host.Hosted().Source(), SCRIPTED_LIBRARY_PATH);
    // The host's pointer width must match this process, for example 64 on a 64-bit build.
    EXPECT_EQ(Host.Hosted().PointerBits(), sizeof(void*) * 8);
}

TEST(HostedLibrary, ACrashInsideReadDataIsReportedWithHowTheHostEnded) {
    // The script makes ADC_ReadData crash inside the host.
    THostedScript Host("mask 1\ncrash ADC_ReadData\n");
    const TVordaxLibrary& Library = Host.Table();
    EXPECT_EQ(Library.GetDevices(), 1u);
    uint8_t Config[2] = {1, 2};
    uint32_t Count = 42;
    TScanRecord Scans[42] = {};
    EXPECT_EQ(Library.ADC_ReadData(0, Config, &Count, Scans, 0.015), HostedFailureStatus);
    // After the crash, Count keeps the 42 passed in.
    EXPECT_EQ(Count, 42u);

    const auto Crash = Host.Hosted().Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->Function, "ADC_ReadData");
    EXPECT_EQ(Crash->How, SegmentationFaultEnding());
    // The timeout is logged with 17 significant digits, so the double nearest 0.015 shows as
    // 0.014999999999999999.
    EXPECT_EQ(Host.Log(),
              "GetDevices\nADC_ReadData 0 42 config 1 2 timeout 0.014999999999999999\n");

    // Every call after it fails at once, and the report stays the first one.
    EXPECT_EQ(Library.GetDevices(), 0u);
    uint32_t IOStatus = 5;
    EXPECT_EQ(Library.ADC_BulkContinuousEnd(0, &IOStatus), HostedFailureStatus);
    // IOStatus keeps the 5 passed in; the failed call writes nothing back.
    EXPECT_EQ(IOStatus, 5u);
    EXPECT_EQ(Host.Hosted().Crash()->Function, "ADC_ReadData");
}

TEST(HostedLibrary, AReadThatHangsIsEndedAtTheCallTimeout) {
    // The second argument is the call timeout: the host gets 1500 ms to answer each call.
    THostedScript Host("hang ADC_ReadData\n", 1500ms);
    uint8_t Config[2] = {1, 2};
    uint32_t Count = 42;
    TScanRecord Scans[42] = {};
    const auto Started = std::chrono::steady_clock::now();
    EXPECT_EQ(Host.Table().ADC_ReadData(0, Config, &Count, Scans, 0.015), HostedFailureStatus);
    const auto Took = std::chrono::steady_clock::now() - Started;
    EXPECT_GE(Took, 1500ms);
    // However loaded the machine: the wait ended at the deadline, not at the host's pleasure.
    EXPECT_LT(Took, 60s);
    const auto Crash = Host.Hosted().Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->Function, "ADC_ReadData");
    // The report names the timeout in milliseconds.
    EXPECT_EQ(Crash->How, "no answer within 1500 ms");
}

TEST(HostedLibrary, EndFromAnotherThreadReleasesACallThatHangs) {
    // The host is started before the thread: nothing forks while a second thread runs.
    THostedScript Host("hang ADC_ReadData\n");
    uint32_t Status = 0;
    std::thread Caller([&] {
        uint8_t Config[2] = {1, 2};
        uint32_t Count = 42;
        TScanRecord Scans[42] = {};
        Status = Host.Table().ADC_ReadData(0, Config, &Count, Scans, 0.015);
    });
    // The call has reached the library once its line is in the log.
    const auto Until = std::chrono::steady_clock::now() + 60s;
    // Polls every 10 ms for at most 60 s. If End came before the call reached the host, the call
    // would not be the one released.
    while (Host.Log().find("ADC_ReadData") == std::string::npos &&
           std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(10ms);
    // End runs on the main thread while Caller is still blocked in the hung call.
    Host.Hosted().End();
    // The join returns only because End released the call.
    Caller.join();
    EXPECT_EQ(Status, HostedFailureStatus);
    const auto Crash = Host.Hosted().Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->Function, "ADC_ReadData");
    EXPECT_EQ(Crash->How, "ended by the program");
}

TEST(HostedLibrary, EndWhileIdleFailsTheNextCall) {
    THostedScript Host("mask 1\n");
    // No call is running, so the report that follows names no function.
    Host.Hosted().End();
    EXPECT_EQ(Host.Table().GetDevices(), 0u);
    const auto Crash = Host.Hosted().Crash();
    ASSERT_TRUE(Crash);
    EXPECT_EQ(Crash->Function, "");
    EXPECT_EQ(Crash->How, "ended by the program");
}

// What the constructor says when there is no host to serve.
std::string StartProblem(THostedOptions Options) {
    // A host that starts is destroyed again at once. Only an Exception's message is returned;
    // anything else propagates out of the test.
    try {
        THostedLibrary Hosted(std::move(Options));
    } catch (const Exception& Problem) {
        return Problem.what();
    }
    return "started";
}

TEST(HostedLibrary, SaysWhyItCannotStart) {
    TScratchDir Dir;
    THostedOptions Options = ScriptedHostOptions(Dir, "");

    THostedOptions NoHost = Options;
    // The scratch folder is new and nothing writes this name, so the path does not exist.
    NoHost.HostPath = Dir.File("questrovia-device-host");
    EXPECT_EQ(StartProblem(NoHost), "The device host " + NoHost.HostPath +
                                        " cannot be started (No such file or directory).");

    THostedOptions Relative = Options;
    Relative.HostPath = "questrovia-device-host";
    EXPECT_EQ(StartProblem(Relative),
              "The device host questrovia-device-host is not given by its full path.");

    THostedOptions NoLibrary = Options;
    NoLibrary.LibraryPath = Dir.File("VORDAX");
    // Only the prefix is checked, since rfind at position 0 returns 0 only for a match at the
    // start. The system's reason after the parenthesis varies.
    EXPECT_EQ(StartProblem(NoLibrary).rfind(
                  "The device library " + NoLibrary.LibraryPath + " cannot be loaded (", 0),
              0u);

    THostedOptions Incomplete = Options;
    Incomplete.LibraryPath = INCOMPLETE_LIBRARY_PATH;
    EXPECT_NE(StartProblem(Incomplete).find("lacks the functions"), std::string::npos);
}

TEST(HostedLibrary, OneAtATime) {
    THostedScript Host("");
    TScratchDir Dir;
    // A second hosted library is refused while Host is alive, and the attempt leaves the first
    // host running.
    EXPECT_THROW(THostedLibrary Second(ScriptedHostOptions(Dir, "")), std::logic_error);
    EXPECT_FALSE(Host.Hosted().Crash());
}

} // namespace
