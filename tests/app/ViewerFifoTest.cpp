// A viewer opened on a FIFO while the main window records: the viewer refuses it at once, the run
// goes on, and closing the viewer never waits. A FIFO's open waits for a writer, and only POSIX
// has FIFOs by name.

#include "app/RunFixture.h"
#include "app/viewer/LogViewer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <fcntl.h>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Opens Fifo for writing once Delay has passed, which ends any open for reading that waits on it:
// a viewer stuck there would hold the test for Delay, not for ever.
std::jthread ReleaseLater(const QString& Fifo, std::chrono::milliseconds Delay) {
    return std::jthread(
        [Name = QFile::encodeName(Fifo).toStdString(), Delay](std::stop_token Stop) {
            const auto Until = std::chrono::steady_clock::now() + Delay;
            while (!Stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (std::chrono::steady_clock::now() < Until)
                    continue;
                const int Fd = open(Name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (Fd >= 0) {
                    close(Fd);
                    return;
                }
            }
        });
}

TEST_F(MainFormRun, AViewerOnAFifoIsRefusedAtOnceAndNeitherTheWindowNorTheRunWaitsForIt) {
    const QString Log = LogTo("run.csv");
    const QString Fifo = FDir.filePath(QStringLiteral("log.fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    for (uint32_t T = 0; T < 10; ++T)
        Library.Reads.push_back(Scans(1 + 42 * T, 42));
    Form->StartButton()->click();
    ReadAll();
    const std::jthread Release = ReleaseLater(Fifo, std::chrono::seconds(30));

    QElapsedTimer Clock;
    Clock.start();
    Form->OpenLog(Fifo);
    const QList<TLogViewer*> Viewers = Form->findChildren<TLogViewer*>();
    ASSERT_EQ(Viewers.size(), 1);
    QPointer<TLogViewer> Viewer = Viewers.front();
    EXPECT_LT(Clock.elapsed(), 2'000) << "opening the viewer waited";
    // On: a viewer that never refuses it must still be closed below, with the FIFO's release
    // bounding the wait, for the test to end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer->Failed(); }, 10'000));
    EXPECT_TRUE(Viewer->Message->text().startsWith(QStringLiteral("Cannot open ") + Fifo +
                                                   QStringLiteral(": it is a FIFO")))
        << Viewer->Message->text().toStdString();

    // The run went on meanwhile and goes on.
    for (uint32_t T = 10; T < 20; ++T)
        Library.Reads.push_back(Scans(1 + 42 * T, 42));
    ReadAll();
    ExpectRunning();

    // Closing the viewer never waits for its reader.
    Clock.restart();
    Viewer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer.isNull(); }, 40'000));
    EXPECT_LT(Clock.elapsed(), 5'000) << "closing the viewer waited for its reader";
    for (uint32_t T = 20; T < 30; ++T)
        Library.Reads.push_back(Scans(1 + 42 * T, 42));
    ReadAll();
    ExpectRunning();
    StopRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StartButton()->isEnabled(); }, 5'000));
    // Every scan reached the log: a header and 30 reads of 42.
    const std::string Written = ReadFile(Log);
    EXPECT_EQ(std::count(Written.begin(), Written.end(), '\n'), 1 + 30 * 42);
}

} // namespace
