// The window on the scripted library served by the real questrovia-device-host, as a real library
// is by default: a crash of the library ends the run with its rows saved and a line that says so,
// the window stays usable, and the next Start starts a fresh host.

#include "app/RunFixture.h"
#include "run/LibrarySource.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#ifndef DEVICE_HOST_PATH
#error "DEVICE_HOST_PATH must name questrovia-device-host"
#endif
#ifndef SCRIPTED_LIBRARY_PATH
#error "SCRIPTED_LIBRARY_PATH must name the scripted device library"
#endif

using namespace RunFixture;
namespace fs = std::filesystem;

namespace {

// One device, 30 reads of two scans each, and Fault ("crash" or "hang") in the 31st read.
std::string FaultyScript(const char* Fault) {
    std::ostringstream Text;
    Text << "mask 1\ndevice 0 0x8180 0 - Scripted device\n";
    for (int I = 0; I < 30; ++I)
        Text << "read 0 - 0.5 0.25 " << 64 * I << " -0.5 1 " << 64 * I + 32 << "\n";
    Text << Fault << " ADC_ReadData 30\n";
    return Text.str();
}

class MainFormHosted : public TFormTest {
  protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // The window on the scripted library with Fault, hosted, its calls given CallTimeout.
    void Open(const char* Fault,
              std::optional<std::chrono::milliseconds> CallTimeout = std::nullopt) {
        const fs::path Script = fs::path(FDir.filePath("script").toStdString());
        std::ofstream(Script) << FaultyScript(Fault);
        TLibraryRequest Request;
        Request.CallTimeout = CallTimeout;
        Request.Path = SCRIPTED_LIBRARY_PATH;
        // As if this test were a program beside the host.
        const fs::path Host(DEVICE_HOST_PATH);
        Request.ProgramPath =
            (Host.parent_path() / ("app_tests" + Host.extension().string())).string();
        Request.Environment = {"QUESTROVIA_TEST_SCRIPT=" + Script.string()};
        Source = std::make_unique<TLibrarySource>(Request);
        ASSERT_TRUE(Source->Hosted());
        Form = std::make_unique<TMainForm>(*Source, Report);
        Form->show();
        Form->SystemLocale = PointLocale;
    }
    void TearDown() override { Form.reset(); }

    // Starts a run logged to Name and waits until the crash has ended it.
    void RunUntilTheCrash(const QString& Path) {
        Form->GivenNameEdit()->setText(Path);
        Form->GivenNameRadio()->setChecked(true);
        Form->StartButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StartButton()->isEnabled(); }, 60000));
    }

    QTemporaryDir FDir;
    std::unique_ptr<TLibrarySource> Source;
};

TEST_F(MainFormHosted, ACrashEndsTheRunWithItsRowsAndStartStartsAFreshHost) {
    ASSERT_NO_FATAL_FAILURE(Open("crash"));
    const QString First = FDir.filePath("first.csv");
    RunUntilTheCrash(First);
    const QStringList Lines = MemoLines(*Form);
    ASSERT_EQ(Lines.size(), 3) << Form->LogMemo()->toPlainText().toStdString();
    EXPECT_EQ(Lines[1], "Started.");
    EXPECT_TRUE(Lines[2].startsWith("The device library crashed in ADC_ReadData ("))
        << Lines[2].toStdString();
    EXPECT_TRUE(Lines[2].endsWith("; the run ended without ADC_BulkContinuousEnd; 60 rows in " +
                                  First + "."))
        << Lines[2].toStdString();
    const std::string Log = ReadFile(First);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 61);
    EXPECT_TRUE(Log.starts_with(Header));
    EXPECT_TRUE(Form->StartButton()->isEnabled());
    EXPECT_FALSE(Form->StopButton()->isEnabled());
    EXPECT_TRUE(Form->DeviceCombo()->isEnabled());
    EXPECT_TRUE(Reports.empty());

    // A fresh host serves the next run, from the start of the same script.
    const QString Second = FDir.filePath("second.csv");
    RunUntilTheCrash(Second);
    const QStringList Again = MemoLines(*Form);
    ASSERT_EQ(Again.size(), 6) << Form->LogMemo()->toPlainText().toStdString();
    EXPECT_EQ(Again[4], "Started.");
    EXPECT_TRUE(Again[5].endsWith("60 rows in " + Second + ".")) << Again[5].toStdString();
    EXPECT_EQ(ReadFile(Second), Log);
    EXPECT_EQ(Form->ExitStatus(), TExitStatus::LibraryLost);
}

// A read that does not answer within the calls' time-out: the host is ended, and the run ends as
// for a crash, the window usable again.
TEST_F(MainFormHosted, AHungReadEndsTheRunAfterTheCallTimeOut) {
    ASSERT_NO_FATAL_FAILURE(Open("hang", std::chrono::milliseconds(1500)));
    const QString Path = FDir.filePath("hung.csv");
    RunUntilTheCrash(Path);
    const QStringList Lines = MemoLines(*Form);
    ASSERT_EQ(Lines.size(), 3) << Form->LogMemo()->toPlainText().toStdString();
    EXPECT_EQ(Lines[2], "The device library did not answer in ADC_ReadData (no answer within "
                        "1500 ms); the run ended without ADC_BulkContinuousEnd; 60 rows in " +
                            Path + ".");
    const std::string Log = ReadFile(Path);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 61);
    EXPECT_TRUE(Form->StartButton()->isEnabled());
}

} // namespace
