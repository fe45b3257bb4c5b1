// The main window's ways into the log viewer, on a run of the scripted device: View > Open Current
// Log and the "Logged to" line open (or raise) a viewer of the run's log while it records and
// after, the recent list remembers it, and a log dropped on the window opens in a viewer of its
// own.

#include "app/FormFixture.h"
#include "app/ViewerLogs.h"
#include "app/settings/RecentLogs.h"
#include "app/viewer/LogViewer.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

namespace {

class MainFormViewer : public TFormTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Library.Mask = 1;
        Library.Devices = {{0, VORDAX_PRODUCT_ID, "Scripted"}};
    }
    QList<TLogViewer*> Viewers() const { return Form->findChildren<TLogViewer*>(); }
    QAction* CurrentLogAction() const {
        return Form->findChild<QAction*>(QStringLiteral("OpenCurrentLogAction"));
    }
    // Reads of 42 scans each, a millisecond apart, from scan First on; the window's tick takes
    // them.
    void Read(int First, int Reads) {
        for (int R = 0; R < Reads; ++R) {
            std::vector<TScanRecord> Scans;
            for (int I = 0; I < 42; ++I) {
                const int K = First + R * 42 + I;
                Scans.push_back({0.001 * K, -0.001 * K, K * 32000.0});
            }
            Library.Reads.push_back({0, Scans});
            Form->ReadTimeTimer();
        }
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(MainFormViewer, TheRunsLogOpensWhileItRecordsAndOnceFromTheLoggedLine) {
    CreateForm();
    ASSERT_FALSE(CurrentLogAction()->isEnabled()); // no log yet
    const QString Path = Dir.path() + QStringLiteral("/run.csv");
    Form->GivenNameRadio()->setChecked(true);
    Form->GivenNameEdit()->setText(Path);
    Form->StartButton()->click();
    Form->ReadTime()->stop(); // the test ticks by hand
    Read(0, 5);
    ASSERT_TRUE(CurrentLogAction()->isEnabled());
    CurrentLogAction()->trigger();
    ASSERT_EQ(Viewers().size(), 1);
    TLogViewer* Viewer = Viewers().front();
    EXPECT_EQ(Viewer->FileName(), Path);
    EXPECT_TRUE(Viewer->isWindow());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Viewer->Log() && Viewer->Log()->Rows() == 210; }, 5000));
    // The run goes on while the viewer follows: more rows show within a second.
    QElapsedTimer Since;
    Since.start();
    Read(210, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer->Log()->Rows() == 420; }, 5000));
    EXPECT_LT(Since.elapsed(), 1000);
    StopRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StartButton()->isEnabled(); }, 5000));

    // The menu item and the "Logged to" line raise that viewer rather than open another.
    CurrentLogAction()->trigger();
    EXPECT_EQ(Viewers().size(), 1);
    QTextBlock Logged;
    for (QTextBlock Block = Form->LogMemo()->document()->begin(); Block.isValid();
         Block = Block.next())
        if (Block.text().startsWith(QLatin1String("Logged to ")))
            Logged = Block;
    ASSERT_TRUE(Logged.isValid()) << Form->LogMemo()->toPlainText().toStdString();
    QTextCursor At(Logged);
    const QPoint Click = Form->LogMemo()->cursorRect(At).center() + QPoint(4, 0);
    delete Viewer;
    ASSERT_TRUE(Viewers().isEmpty());
    QTest::mouseClick(Form->LogMemo()->viewport(), Qt::LeftButton, {}, Click);
    ASSERT_EQ(Viewers().size(), 1);
    EXPECT_EQ(Viewers().front()->FileName(), Path);
    EXPECT_EQ(TRecentLogs().Paths().value(0), Path);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainFormViewer, ALogDroppedOnTheWindowOpensInAViewerOfItsOwn) {
    CreateForm();
    TViewerLog Spec;
    Spec.Rows = 100;
    QStringList Paths;
    for (const char* Name : {"a.csv", "b.csv"}) {
        Paths << Dir.path() + QLatin1Char('/') + QLatin1String(Name);
        ASSERT_TRUE(WriteViewerLog(QFile::encodeName(Paths.back()).toStdString(), Spec));
    }
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Paths[0]), QUrl::fromLocalFile(Paths[1])});
    QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &Drop);
    const QList<TLogViewer*> Opened = Viewers();
    ASSERT_EQ(Opened.size(), 2);
    QStringList Names{Opened[0]->FileName(), Opened[1]->FileName()};
    Names.sort();
    EXPECT_EQ(Names, Paths);
    // Closing one touches nothing else.
    Opened[0]->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewers().size() == 1; }, 2000));
    EXPECT_TRUE(Form->isVisible());
    // Something that is no file is not taken.
    QMimeData Text;
    Text.setText(QStringLiteral("run.csv"));
    QDragEnterEvent Refused(QPoint(10, 10), Qt::CopyAction, &Text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &Refused);
    EXPECT_FALSE(Refused.isAccepted());
}
