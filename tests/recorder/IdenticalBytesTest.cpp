// The window and the recorder on the same scripted device library and the same locale: the same
// device calls, the same lines, and the same file, byte for byte. The script holds what makes the
// bytes differ between locales and what a run must survive: a failed read, an empty one, a scan
// whose time stamp cannot be converted, a full read of 42, a time stamp that wraps.

#include "app/RunFixture.h"
#include "decimalseparator/DecimalSeparator.h"
#include "device/SimulatedDevice.h"
#include "recorder/RecorderMain.h"
#include "support/CapturedOutput.h"

#include <QLocale>
#include <limits>

namespace {

std::deque<TScriptedRead> Script() {
    std::deque<TScriptedRead> Reads = {
        {0, {Scan(64, 1.25, -0.5), Scan(96, 2.0 / 3, 0.00005), Scan(128, -0.000030517578125, 10)}},
        {5, {}},
        {0, {}},
        {0,
         {Scan(std::numeric_limits<double>::quiet_NaN(), 1, 1),
          Scan(160, 1.000518798828125, -7.5)}},
        {0, {}},
        {0, {Scan(137438953504.0, 0, -0.0), Scan(47.5, 1e20, -1e-300)}},
    };
    TScriptedRead Full;
    for (uint64_t K = 0; K < 42; ++K) {
        TScanRecord Scan = TSimulatedDevice::ScanAt(K + 1000, 3, 6);
        Full.Scans.push_back(Scan);
    }
    Reads.push_back(Full);
    return Reads;
}
constexpr int GoodScans = 3 + 1 + 2 + 42;

// The run's calls from the first of a start on, as the library saw them.
std::vector<TScriptedCall> RunCalls(const std::vector<TScriptedCall>& Calls, size_t Count) {
    const auto First = std::find_if(Calls.begin(), Calls.end(), [](const TScriptedCall& Call) {
        return Call.Function == "VORDAX_ClearFIFO";
    });
    std::vector<TScriptedCall> Run(First, Calls.end());
    if (Run.size() > Count)
        Run.resize(Count);
    return Run;
}

std::vector<std::string> Lines(const QString& Memo) {
    std::vector<std::string> Result;
    for (const QString& Line : Memo.split(QLatin1Char('\n')))
        Result.push_back(Line.toStdString());
    return Result;
}

struct TLocaleCase {
    const char* Name;
    QLocale Locale;
    char Separator;
};

class IdenticalBytes : public MainFormRun, public ::testing::WithParamInterface<TLocaleCase> {};

TEST_P(IdenticalBytes, WindowAndRecorderWriteTheSameFile) {
    const QLocale Locale = GetParam().Locale;
    ASSERT_EQ(DecimalSeparatorOf(Locale), GetParam().Separator);

    // The window, as a user drives it.
    Form->SystemLocale = [Locale] { return Locale; };
    Form->AD0RangeRadios()->SetItemIndex(3);
    Form->AD1RangeRadios()->SetItemIndex(6);
    const QString WindowLog = LogTo("window.csv");
    Library.Reads = Script();
    Form->StartButton()->click();
    ReadAll();
    StopRun();
    ExpectIdle();
    const std::vector<TScriptedCall> WindowCalls = Library.Calls;
    const std::vector<std::string> WindowLines = Lines(Memo());

    // The recorder, as a user would run it for the same scans.
    Library.Calls.clear();
    Library.Reads = Script();
    const QString RecorderLog = FDir.filePath("recorder.csv");
    TRecorderContext Context;
    const TCapturedOutput Messages;
    Context.IO.Messages = Messages.Descriptor();
    Context.IO.DecimalSeparator = [Locale] { return DecimalSeparatorOf(Locale); };
    Context.Library = [this](const std::optional<std::string>&) -> const TVordaxLibrary& {
        return Library.Table();
    };
    EXPECT_EQ(RecorderMain({"questrovia-record", "-n", std::to_string(GoodScans), "--range0",
                            "\u00B15V", "--range1", "0-1V", "-o", RecorderLog.toStdString()},
                           Context),
              5); // the script's failed read and skipped scans: a recording that lacks scans
    // The window's status for the same outcome is the same.
    EXPECT_EQ(Form->ExitStatus(), TExitStatus::ScansMissing);
    const std::string Printed = Messages.Contents();

    const std::string Bytes = ReadFile(WindowLog);
    EXPECT_EQ(Bytes.substr(0, 22), CsvHeader(GetParam().Separator));
    EXPECT_EQ(std::count(Bytes.begin(), Bytes.end(), '\n'), GoodScans + 1);
    EXPECT_TRUE(ReadFile(RecorderLog) == Bytes) << "window:\n"
                                                << Bytes << "recorder:\n"
                                                << ReadFile(RecorderLog);

    // The same calls with the same arguments, up to the last scripted read, and the same end.
    const size_t Count = 3 + Script().size();
    const std::vector<TScriptedCall> Recorded = RunCalls(Library.Calls, Count + 1);
    const std::vector<TScriptedCall> Windowed = RunCalls(WindowCalls, Count);
    ASSERT_EQ(Recorded.size(), Count + 1);
    ASSERT_EQ(Windowed.size(), Count);
    for (size_t I = 0; I < Count; ++I) {
        EXPECT_EQ(Recorded[I].Function, Windowed[I].Function) << I;
        EXPECT_EQ(Recorded[I].Args, Windowed[I].Args) << I;
        EXPECT_EQ(Recorded[I].Config, Windowed[I].Config) << I;
        EXPECT_EQ(Recorded[I].Timeout, Windowed[I].Timeout) << I;
    }
    EXPECT_EQ(Recorded.back().Function, WindowCalls.back().Function);
    EXPECT_EQ(Recorded.back().Args, WindowCalls.back().Args);

    // The same lines, the recorder's own last one aside.
    std::vector<std::string> RecorderLines = Lines(QString::fromStdString(Printed).chopped(1));
    ASSERT_FALSE(RecorderLines.empty());
    EXPECT_EQ(RecorderLines.back(),
              std::to_string(GoodScans) + " rows written to " + RecorderLog.toStdString() + ".");
    RecorderLines.pop_back();
    EXPECT_EQ(RecorderLines, WindowLines);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, IdenticalBytes,
    ::testing::Values(TLocaleCase{"Point", QLocale(QLocale::English, QLocale::UnitedStates), '.'},
                      TLocaleCase{"Comma", QLocale(QLocale::German, QLocale::Germany), ','}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
