// The window when things go wrong during a run: a log file that stalls, scans with time stamps
// that cannot be converted, a device that goes silent, an error of the periodic read that comes
// back on every tick; and the details a user meets on the way (time-stamped names, focus).

#include "app/LogCloseDialog.h"
#include "app/RunFixture.h"
#include "support/FixedTime.h"

#include <QThread>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(MainFormRun, TimestampedNamesComeFromTheStartsSecondAndNeverReplaceALog) {
    ASSERT_TRUE(Form->TimestampRadio()->isChecked());
    Form->LocalTime = FixedTime;
    for (int Run = 0; Run < 2; ++Run) {
        Library.Reads = {Scans(1 + Run, 1)};
        Form->StartButton()->click();
        ReadAll();
        StopRun();
    }
    EXPECT_EQ(ReadFile(FDir.filePath("Log 20240501_090503.csv")), Header + "1,0.001,-1\r\n");
    EXPECT_EQ(ReadFile(FDir.filePath("Log 20240501_090503_2.csv")), Header + "2,0.002,-2\r\n");
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(MainFormRun, FocusGoesToStopAfterStartAndToStartAfterStop) {
    Form->NoLogRadio()->setChecked(true);
    Form->StartButton()->setFocus();
    Form->StartButton()->click();
    EXPECT_EQ(Form->focusWidget(), Form->StopButton());
    StopRun();
    EXPECT_EQ(Form->focusWidget(), Form->StartButton());
}

TEST_F(MainFormRun, ABadTimeStampInEveryReadNeverLocksTheUserOut) {
    const QString Path = LogTo("stamps.csv");
    for (uint32_t T = 0; T < 30; ++T)
        Library.Reads.push_back({0, {Scan(32.0 * (T + 1), 1, 2), Scan(NaN, 3, 4)}});
    Form->StartButton()->click();
    ReadAll();
    // No box: reading went on, and Stop is there to be clicked.
    EXPECT_TRUE(Reports.empty());
    ASSERT_TRUE(Form->StopButton()->isEnabled());
    StopRun();
    EXPECT_EQ(MemoLines(*Form),
              QStringList({QString::fromUtf8("Starting…"), "Started.",
                           "A scan was left out: its time stamp NAN cannot be converted (Invalid "
                           "floating point operation).",
                           QString::fromUtf8("Stopping…"), "Stopped.",
                           "30 scans with an invalid time stamp were skipped.",
                           QString::fromUtf8("Logged to 30µs.")}));
    std::string Expected = Header;
    for (uint32_t T = 1; T <= 30; ++T)
        AppendCsvRow(Expected, T, 1, 2, '.');
    EXPECT_EQ(ReadFile(Path), Expected);
}

TEST_F(MainFormRun, ASilentDeviceIsToldAndTheReadingShownAsStale) {
    Form->NoLogRadio()->setChecked(true);
    Library.Reads = {Scans(1, 1)};
    for (int I = 0; I < 100; ++I)
        Library.Reads.push_back({5, {}});
    Library.Reads.push_back(Scans(2000, 1));
    Form->StartButton()->click();
    const QString Silent = QString::fromUtf8("No data from the device since 1µs (error 5).");
    ASSERT_TRUE(QTest::qWaitFor([&] { return MemoLines(*Form).contains(Silent); }, 5000));
    const auto Ink = [&] {
        return Form->Readout()->palette().color(QPalette::Active, QPalette::WindowText);
    };
    EXPECT_TRUE(Form->Readout()->property("stale").toBool());
    EXPECT_EQ(Ink(), Form->palette().color(QPalette::Disabled, QPalette::WindowText));
    ReadAll();
    EXPECT_TRUE(MemoLines(*Form).contains(QString::fromUtf8("Data again from 2000µs.")));
    EXPECT_FALSE(Form->Readout()->property("stale").toBool());
    EXPECT_EQ(Ink(), Form->palette().color(QPalette::Active, QPalette::WindowText));
    StopRun();
    EXPECT_EQ(MemoLines(*Form).mid(MemoLines(*Form).size() - 3),
              QStringList({"Stopped.", "100 reads failed, the last with error 5.",
                           QString::fromUtf8("Logged to 2000µs.")}));
}

TEST_F(MainFormRun, AWriterErrorStillPendingWhenTheWindowClosesIsShownFirst) {
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make a write fail";
    Form->GivenNameEdit()->setText("/dev/full");
    Form->GivenNameRadio()->setChecked(true);
    Form->StartButton()->click();
    // The writer fails, but its box is not shown yet: no event runs while this waits.
    for (int Waited = 0; !Form->Acquisition().LogThread()->Failure(); ++Waited) {
        ASSERT_LT(Waited, 5000);
        QThread::msleep(1);
    }
    // The close waits for the user to see it: answer the box as soon as it shows.
    QString Seen;
    QTimer::singleShot(0, [&] {
        for (QMessageBox* Box : WriterErrorBoxes()) {
            Seen = Box->windowTitle() + ": " + Box->text();
            Box->accept();
        }
    });
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Seen, "EWriteError: Stream write error");
    EXPECT_TRUE(MemoLines(*Form).contains(
        "Log write failed before the first row: No space left on device (/dev/full)."));
}

} // namespace
