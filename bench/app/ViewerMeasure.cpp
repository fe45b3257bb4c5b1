// The log viewer's figures on a big log (scripts/measure-viewer runs them), one process per
// measurement so that each has its own peak memory; on Qt's offscreen platform:
//
//   viewer_measure frames FILE    loads FILE, then draws frames of the plot at 1600 x 800 at zoom
//                                 levels from the whole file down to 100 scans, at places spread
//                                 over the file; prints the median and 99th percentile per level
//   viewer_measure reader FILE    the baseline: the application and the log reader alone, FILE
//                                 read whole; prints the peak resident memory
//   viewer_measure viewer FILE    a viewer window of FILE, loaded and drawn (plot, overview and
//                                 cursors' table) as the user sees it; prints the peak resident
//                                 memory
//   viewer_measure window FILE    the reader as above beside a plain window of the viewer's size
//                                 (a menu bar, a status bar, a label), as when the program's main
//                                 window is open already: what Qt's first window costs apart
//
// Make a log with log_measure make FILE ROWS.

#include "app/viewer/LogPlot.h"
#include "app/viewer/LogPlotRenderer.h"
#include "app/viewer/LogViewer.h"
#include "logfile/LogFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

double PeakMiB() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_maxrss) / 1024.0;
}

double At(std::vector<double> Values, double Fraction) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, static_cast<size_t>(Fraction * Values.size()))];
}

int Frames(const std::string& Path) {
    TLogFile Log(Path);
    Log.Load();
    const TLogSummary Summary = Log.Summary();
    TLogPlotRenderer Renderer;
    Renderer.SetSize(QSize(1600, 800), 1);
    QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Font.setPointSize(9);
    Renderer.SetFont(Font);
    // Drawn into an image the size of the plot, as into a widget's backing store.
    QImage Target(1600, 800, QImage::Format_ARGB32_Premultiplied);
    const int64_t Whole = Summary.LastTime + 1 - Summary.FirstTime;
    std::mt19937_64 Random(7);
    std::printf("%s: %llu rows\n%14s %10s %10s %10s\n", Path.c_str(),
                static_cast<unsigned long long>(Summary.Rows), "span (scans)", "median ms",
                "p99 ms", "raw");
    const int64_t Narrowest = 100 * static_cast<int64_t>(Summary.Step);
    const char* const Only = std::getenv("VIEWER_MEASURE_SPAN"); // one level, for a profile
    for (int64_t Span = Only ? std::atoll(Only) * Narrowest / 100 : Whole;; Span /= 10) {
        const int64_t Shown = std::max(Span, Narrowest);
        std::vector<double> Times;
        bool Raw = false;
        for (int Frame = 0; Frame < 300; ++Frame) {
            TPlotState State;
            State.From = Summary.FirstTime +
                         static_cast<int64_t>(Random() % static_cast<uint64_t>(Whole - Shown + 1));
            State.To = State.From + Shown;
            State.Cursors[0] = State.From + Shown / 3;
            State.Cursors[1] = State.From + 2 * Shown / 3;
            const auto Start = std::chrono::steady_clock::now();
            QPainter Painter(&Target);
            Renderer.Render(Painter, Log, State);
            Times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                    .count());
            Raw = Renderer.DrewRawPoints();
        }
        std::printf("%14.0f %10.2f %10.2f %10s\n",
                    static_cast<double>(Shown) / static_cast<double>(Summary.Step), At(Times, 0.5),
                    At(Times, 0.99), Raw ? "yes" : "no");
        if (Shown != Span || Span / 10 < Narrowest || Only)
            break;
    }
    return 0;
}

int Reader(const std::string& Path) {
    TLogFile Log(Path);
    Log.Load();
    std::printf("reader: %llu rows, engine %.1f MiB, peak resident %.1f MiB\n",
                static_cast<unsigned long long>(Log.Rows()), Log.MemoryBytes() / 1048576.0,
                PeakMiB());
    return 0;
}

int Window(const std::string& Path) {
    QMainWindow Plain;
    Plain.menuBar()->addMenu(QStringLiteral("&File"));
    Plain.setCentralWidget(new QLabel(QStringLiteral("A window")));
    Plain.statusBar()->showMessage(QStringLiteral("Ready"));
    Plain.resize(1600, 900);
    Plain.show();
    for (int I = 0; I < 10; ++I) {
        Plain.repaint();
        QApplication::processEvents();
    }
    TLogFile Log(Path);
    Log.Load();
    std::printf("window: %llu rows, engine %.1f MiB, peak resident %.1f MiB\n",
                static_cast<unsigned long long>(Log.Rows()), Log.MemoryBytes() / 1048576.0,
                PeakMiB());
    return 0;
}

int Viewer(const QString& Path) {
    TLogViewer Window(Path);
    Window.setAttribute(Qt::WA_DeleteOnClose, false);
    Window.resize(1600, 900);
    Window.show();
    QElapsedTimer Timer;
    Timer.start();
    while (Window.Loading() && Timer.elapsed() < 120'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    const double Seconds = Timer.elapsed() / 1000.0;
    TLogPlot& Plot = *Window.Plot;
    const int64_t Span = Plot.FileTo() - Plot.FileFrom();
    Plot.SetCursor(0, Plot.FileFrom() + Span / 3);
    Plot.SetCursor(1, Plot.FileFrom() + Span / 2);
    for (int Zoom = 0; Zoom < 6; ++Zoom) {
        Plot.ZoomAround(Plot.FileFrom() + Span / 2, 0.1);
        Window.repaint();
        QApplication::processEvents();
    }
    std::printf("viewer: %llu rows loaded in %.2f s, engine %.1f MiB, peak resident %.1f MiB\n",
                static_cast<unsigned long long>(Window.Log() ? Window.Log()->Rows() : 0), Seconds,
                Window.Log() ? Window.Log()->MemoryBytes() / 1048576.0 : 0.0, PeakMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s frames|reader|window|viewer FILE\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    const std::string Mode = argv[1];
    if (Mode == "frames")
        return Frames(argv[2]);
    if (Mode == "reader")
        return Reader(argv[2]);
    if (Mode == "window")
        return Window(argv[2]);
    if (Mode == "viewer")
        return Viewer(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
