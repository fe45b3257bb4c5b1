// The window's run against a log that stalls: a FIFO nobody reads, which only POSIX has.

#include "app/LogCloseDialog.h"
#include "app/RunFixture.h"
#include "app/RunPanel.h"

#include <sys/stat.h>

namespace {

// A logged run into a FIFO nobody reads, with far more rows read than a pipe holds; returns the
// FIFO's name.
QString StartStalledRun(TScriptedLibrary& Library, TMainForm& Form, const QTemporaryDir& Dir) {
    const QString Path = Dir.filePath("stalled.fifo");
    EXPECT_EQ(mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
    Form.GivenNameEdit()->setText(Path);
    Form.GivenNameRadio()->setChecked(true);
    for (uint32_t T = 0; T < 150; ++T)
        Library.Reads.push_back(Scans(1 + 42 * T, 42));
    Form.StartButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Library.Reads.empty(); }, 5000));
    return Path;
}

TEST_F(MainFormRun, AStalledLogKeepsTheWindowAliveShowsTheBacklogAndCanBeAbandoned) {
    const QString Path = StartStalledRun(Library, *Form, FDir);

    QElapsedTimer Clock;
    Clock.start();
    Form->StopButton()->click();
    EXPECT_LT(Clock.elapsed(), 500) << "Stop waited for the stalled file";
    EXPECT_EQ(MemoLines(*Form).mid(2), QStringList({QString::fromUtf8("Stopping…"), "Stopped."}));
    // Nothing can be started while the file is still open, and the event loop keeps running.
    EXPECT_FALSE(Form->StartButton()->isEnabled());
    EXPECT_FALSE(Form->StopButton()->isEnabled());
    EXPECT_EQ(Form->LogCloseDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->LogCloseDialog() != nullptr; }, 3000));
    EXPECT_GE(Clock.elapsed(), TRunPanel::CloseDialogMs);
    TLogCloseDialog* Dialog = Form->LogCloseDialog();
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Dialog->BacklogLabel->text().startsWith(QStringLiteral("Still writing ")));
    EXPECT_TRUE(Dialog->BacklogLabel->text().contains(Path));
    // Closing the box is no answer.
    Dialog->reject();
    EXPECT_EQ(Form->LogCloseDialog(), Dialog);

    Dialog->AbandonButton->click();
    EXPECT_EQ(Form->LogCloseDialog(), nullptr);
    const QStringList Memo = MemoLines(*Form);
    ASSERT_EQ(Memo.size(), 6) << Memo.join('\n').toStdString();
    EXPECT_TRUE(Memo[4].startsWith(QStringLiteral("Gave up writing ") + Path + ": "));
    EXPECT_TRUE(Memo[4].endsWith(" queued rows were dropped."));
    EXPECT_TRUE(Memo[5].startsWith(QStringLiteral("Logged to ")));
    EXPECT_TRUE(Memo[5].endsWith(" rows were not saved."));
    ExpectIdle();
    EXPECT_EQ(Form->focusWidget(), Form->StartButton());
}

TEST_F(MainFormRun, ClosingTheWindowWhileTheLogStallsClosesItOnceAbandoned) {
    StartStalledRun(Library, *Form, FDir);
    // The close stops the run but has to wait for the file; the window stays.
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    // A second request from outside (a second signal) gives up on the file, and the window goes.
    Form->CloseFromOutside();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, 3000));
    EXPECT_TRUE(MemoLines(*Form).last().endsWith(" rows were not saved."));
}

} // namespace
