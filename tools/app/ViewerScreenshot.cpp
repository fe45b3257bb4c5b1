// Pictures of the log viewer for the documentation, without a display:
//   viewer_screenshot OUTPUT_FOLDER [more]
// writes a one-hour log at 1,000 scans/s named as the window names its logs (starting half an
// hour before midnight, with a single-scan spike and a gap), then renders a viewer of it: the
// whole hour (viewer-whole.png), zoomed in to a few seconds with both cursors and their table
// (viewer-cursors.png), and down to single scans on the wall clock (viewer-scans.png).
// With "more", the pictures to look at by hand as well: the cursors on the wall clock
// (viewer-wall-cursors.png), a zoom rectangle's scale with values beyond it (viewer-band.png), a
// dense log whose channels overlap at whole-file zoom (viewer-dense.png) and a log of only its
// header (viewer-empty.png). Run it under QT_SCALE_FACTOR=2 too.

#include "app/ViewerLogs.h"
#include "app/viewer/LogPlot.h"
#include "app/viewer/LogViewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <string>

namespace {

bool Wait(TLogViewer& Viewer) {
    QElapsedTimer Timer;
    Timer.start();
    while (Viewer.Loading() && Timer.elapsed() < 60'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    QApplication::processEvents();
    return !Viewer.Loading();
}

bool Save(QWidget& Window, const QString& Path) {
    QApplication::processEvents();
    const bool Saved = Window.grab().save(Path);
    std::printf("%s %s\n", Saved ? "Wrote" : "Cannot write", qPrintable(Path));
    return Saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "more")) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [more]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir Work;
    if (!Work.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Work.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Work.path());
    QApplication Application(argc, argv);
    const QString Output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(Output);

    TViewerLog Spec;
    Spec.Rows = 3'600'000;
    Spec.SpikeRow = 1'234'567;
    Spec.GapRow = 2'400'000;
    Spec.GapScans = 40'000;
    Spec.PeriodScans = 60'000;
    const QString LogPath = Work.path() + QStringLiteral("/Log 20261215_233000.csv");
    if (!WriteViewerLog(QFile::encodeName(LogPath).toStdString(), Spec)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(LogPath));
        return 1;
    }
    TLogViewer Viewer(LogPath);
    Viewer.setAttribute(Qt::WA_DeleteOnClose, false);
    Viewer.resize(1280, 640);
    Viewer.show();
    if (!Wait(Viewer)) {
        std::fprintf(stderr, "the log did not load within a minute\n");
        return 1;
    }
    Viewer.WallClockAction->setChecked(true);
    bool Ok = Save(Viewer, Output + QStringLiteral("/viewer-whole.png"));

    TLogPlot& Plot = *Viewer.Plot;
    const int64_t Start = Plot.FileFrom();
    Viewer.WallClockAction->setChecked(false);
    Plot.SetView(Start + 1'232'000'000LL, Start + 1'238'000'000LL);
    Plot.SetCursor(0, Start + 1'233'000'000LL);
    Plot.SetCursor(1, Start + 1'236'500'000LL);
    Ok = Save(Viewer, Output + QStringLiteral("/viewer-cursors.png")) && Ok;

    Viewer.WallClockAction->setChecked(true);
    Plot.ClearCursors();
    Plot.SetView(Start + 1'234'500'000LL, Start + 1'234'560'000LL);
    Ok = Save(Viewer, Output + QStringLiteral("/viewer-scans.png")) && Ok;
    if (argc == 2)
        return Ok ? 0 : 1;

    Plot.SetView(Start + 1'232'000'000LL, Start + 1'238'000'000LL);
    Plot.SetCursor(0, Start + 1'233'000'000LL);
    Plot.SetCursor(1, Start + 1'236'500'000LL);
    Ok = Save(Viewer, Output + QStringLiteral("/viewer-wall-cursors.png")) && Ok;
    Plot.ClearCursors();
    Plot.ShowAll();
    // A rectangle over the middle volts of two minutes, as the right button drags it.
    Plot.SetView(Start + 1'200'000'000LL, Start + 1'320'000'000LL);
    Plot.repaint();
    const QRect Inside = Plot.Renderer().PlotRect();
    const QPoint From(Inside.left() + Inside.width() / 4, Inside.top() + Inside.height() * 2 / 5);
    const QPoint To(Inside.left() + Inside.width() * 3 / 4, Inside.top() + Inside.height() * 3 / 5);
    QTest::mousePress(&Plot, Qt::RightButton, {}, From);
    QTest::mouseMove(&Plot, To);
    QTest::mouseRelease(&Plot, Qt::RightButton, {}, To);
    Ok = Save(Viewer, Output + QStringLiteral("/viewer-band.png")) && Ok;

    TViewerLog Dense;
    Dense.Rows = 1'000'000;
    Dense.PeriodScans = 700;
    const QString DensePath = Work.path() + QStringLiteral("/dense.csv");
    const QString EmptyPath = Work.path() + QStringLiteral("/empty.csv");
    QFile Empty(EmptyPath);
    Ok = WriteViewerLog(QFile::encodeName(DensePath).toStdString(), Dense) &&
         Empty.open(QIODevice::WriteOnly) &&
         Empty.write(QByteArray::fromStdString(CsvHeader('.'))) > 0 && Ok;
    Empty.close();
    for (const QString& Path : {DensePath, EmptyPath}) {
        // As a new viewer opens: its own size on this screen.
        TLogViewer* Other = TLogViewer::Open(Path);
        Other->setAttribute(Qt::WA_DeleteOnClose, false);
        Ok = Wait(*Other) && Ok;
        std::printf("%s opened at %d x %d on a screen of %d x %d\n",
                    qPrintable(QFileInfo(Path).fileName()), Other->width(), Other->height(),
                    Other->screen()->availableGeometry().width(),
                    Other->screen()->availableGeometry().height());
        Ok = Save(*Other, Output + (Path == DensePath ? QStringLiteral("/viewer-dense.png")
                                                      : QStringLiteral("/viewer-empty.png"))) &&
             Ok;
        delete Other;
    }
    return Ok ? 0 : 1;
}
