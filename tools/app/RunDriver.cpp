// Drives whole runs of the real window on the built-in simulated device, the way a user would
// (clicks on Start and Stop), for the checks and measurements that take too long for the test
// suite:
//
//   run_driver soak MINUTES DIR     one logged run of that length; checks every row of the file
//                                   against the simulator and the process's memory at start and end
//   run_driver cpu SECONDS DIR [chart-hidden|chart-shown]
//                                   one logged run; the process's user + system CPU time while it
//                                   runs, as a share of one core; with the chart hidden, or shown
//                                   at 800 × 400 with the 1 min span
//   run_driver stops COUNT DIR      COUNT logged runs of two seconds; how long each Stop takes
//   run_driver screenshot FILE.png [chart]
//                                   a run in progress, as the window shows it: the controls
//                                   alone, or with the chart after a few seconds
//
// The chart starts as a new user sees it (shown) unless a mode says otherwise.
// Exit status 0 when every check passed, 1 otherwise, 2 for a usage error.

#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "app/chart/ChartPane.h"
#include "app/chart/ChartView.h"
#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    const auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// Resident memory in KiB, from /proc.
long ResidentKiB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

// Runs the event loop, which sleeps between events as the program's own loop does.
void Wait(int Milliseconds) {
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, Qt::PreciseTimer, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// Checks that the file holds the header and then the scans 0, 1, 2... of a run on the simulator
// with both ranges ±10V, each once and in order; returns the number of rows, or -1.
long CheckRows(const QString& Path, char DecimalSeparator) {
    std::ifstream In(QFile::encodeName(Path).toStdString(), std::ios::binary);
    const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
    const std::string Header = CsvHeader(DecimalSeparator);
    if (Bytes.compare(0, Header.size(), Header) != 0) {
        std::fprintf(stderr, "the file does not start with the header\n");
        return -1;
    }
    size_t At = Header.size();
    long Rows = 0;
    std::string Expected;
    while (At < Bytes.size()) {
        const TScanRecord Scan = TSimulatedDevice::ScanAt(static_cast<uint64_t>(Rows), 1, 1);
        Expected.clear();
        AppendCsvRow(Expected, TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1,
                     DecimalSeparator);
        if (Bytes.compare(At, Expected.size(), Expected) != 0) {
            const size_t End = Bytes.find('\n', At);
            std::fprintf(stderr, "row %ld is wrong: expected %s got %s\n", Rows, Expected.c_str(),
                         Bytes.substr(At, End == std::string::npos ? 80 : End + 1 - At).c_str());
            return -1;
        }
        At += Expected.size();
        ++Rows;
    }
    return Rows;
}

struct TRun {
    TMainForm& Form;
    QString Path;

    void Start() {
        Form.GivenNameRadio()->setChecked(true);
        Form.GivenNameEdit()->setText(Path);
        Form.StartButton()->click();
    }
    // Returns how long the Stop click took, in milliseconds.
    double Stop() {
        QElapsedTimer Clock;
        Clock.start();
        Form.StopButton()->click();
        return Clock.nsecsElapsed() / 1e6;
    }
    bool Running() const { return !Form.StartButton()->isEnabled(); }
};

// Milliseconds: how long the run lasted, from the click on Start to the click on Stop.
bool CheckedRun(TMainForm& Form, const QString& Path, long Milliseconds) {
    const long Rows = CheckRows(Path, Form.DecimalSeparator());
    const long Expected = Milliseconds; // 1,000 scans per second
    if (Rows < 0)
        return false;
    // The simulator keeps acquiring until the Stop; a few ticks' worth either way is normal.
    if (Rows < Expected - 500 || Rows > Expected + 2000) {
        std::fprintf(stderr, "%ld rows for a run of %ld ms\n", Rows, Milliseconds);
        return false;
    }
    const QString Memo = Form.LogMemo()->toPlainText();
    if (!Memo.contains(QStringLiteral("\nStopped.\n"))) {
        std::fprintf(stderr, "the run did not end cleanly:\n%s\n", qPrintable(Memo));
        return false;
    }
    std::printf("%s: %ld rows, all present, each once, in order\n", qPrintable(Path), Rows);
    return true;
}

int Soak(TMainForm& Form, double Minutes, const QString& Dir) {
    TRun Run{Form, Dir + QStringLiteral("/soak.csv")};
    const long Milliseconds = static_cast<long>(Minutes * 60000);
    Run.Start();
    if (!Run.Running())
        return 1;
    QElapsedTimer Clock;
    Clock.start();
    // The first sample once the program has settled into the run.
    Wait(static_cast<int>(std::min<long>(10000, Milliseconds / 2)));
    const long FirstKiB = ResidentKiB();
    std::printf("%6.1f min: %ld KiB resident\n", Clock.elapsed() / 60000.0, FirstKiB);
    std::fflush(stdout);
    while (Clock.elapsed() < Milliseconds) {
        Wait(static_cast<int>(std::min<long>(60000, Milliseconds - Clock.elapsed())));
        std::printf("%6.1f min: %ld KiB resident\n", Clock.elapsed() / 60000.0, ResidentKiB());
        std::fflush(stdout);
    }
    const long LastKiB = ResidentKiB();
    const double StopMs = Run.Stop();
    const long RunMs = Clock.elapsed();
    std::printf("Stop took %.2f ms\n", StopMs);
    bool Ok = CheckedRun(Form, Run.Path, RunMs);
    // A run keeps no state that grows with its length: the queue drains every tick.
    if (LastKiB - FirstKiB > 8192) {
        std::fprintf(stderr, "resident memory grew from %ld to %ld KiB\n", FirstKiB, LastKiB);
        Ok = false;
    }
    std::printf("memory: %ld KiB at the start, %ld KiB at the end\n", FirstKiB, LastKiB);
    QFile::remove(Run.Path);
    return Ok ? 0 : 1;
}

// The chart as the measurements want it: hidden, or shown at 800 × 400 (the whole picture, axes
// and legend included) with the 1 min span; chart-viewer is the chart shown and, once the run has
// started, a log viewer following the run's log. False when the window cannot be made so.
bool SetChart(TMainForm& Form, const QString& Mode) {
    if (Mode.isEmpty())
        return true;
    if (Mode == QLatin1String("chart-hidden")) {
        Form.ShowChart(false);
        return true;
    }
    if (Mode != QLatin1String("chart-shown") && Mode != QLatin1String("chart-viewer"))
        return false;
    Form.ShowChart(true);
    Form.ChartPane()->SpanCombo->setCurrentIndex(Form.ChartPane()->SpanCombo->findData(60));
    Wait(100);
    const QSize Want(800, 400);
    const QSize Growth = Want - Form.ChartPane()->View->size();
    Form.resize(Form.size() + Growth);
    Wait(200);
    const QSize Got = Form.ChartPane()->View->size();
    std::printf("chart %dx%d, 1 min span\n", Got.width(), Got.height());
    return Got == Want;
}

int Cpu(TMainForm& Form, double Seconds, const QString& Dir, const QString& ChartMode) {
    if (!SetChart(Form, ChartMode)) {
        std::fprintf(stderr, "cannot set the chart to %s\n", qPrintable(ChartMode));
        return 2;
    }
    TRun Run{Form, Dir + QStringLiteral("/cpu.csv")};
    Run.Start();
    if (ChartMode == QLatin1String("chart-viewer"))
        Form.OpenCurrentLog();
    QElapsedTimer Clock;
    Clock.start();
    Wait(2000);
    const double CpuBefore = CpuSeconds();
    const uint64_t FramesBefore = Form.ChartPane()->View->Frames();
    QElapsedTimer Measured;
    Measured.start();
    Wait(static_cast<int>(Seconds * 1000));
    const double Cpu = CpuSeconds() - CpuBefore;
    const double Wall = Measured.nsecsElapsed() / 1e9;
    const uint64_t Frames = Form.ChartPane()->View->Frames() - FramesBefore;
    Run.Stop();
    const long RunMs = Clock.elapsed();
    std::printf("CPU: %.3f s user+system over %.1f s of a logged run = %.3f %% of one core\n", Cpu,
                Wall, 100 * Cpu / Wall);
    std::printf("chart frames: %.1f per second\n", Frames / Wall);
    const bool Ok = CheckedRun(Form, Run.Path, RunMs);
    QFile::remove(Run.Path);
    return Ok ? 0 : 1;
}

int Stops(TMainForm& Form, int Count, const QString& Dir) {
    std::vector<double> Took;
    bool Ok = true;
    for (int I = 0; I < Count && Ok; ++I) {
        TRun Run{Form, Dir + QStringLiteral("/stop.csv")};
        Run.Start();
        QElapsedTimer Clock;
        Clock.start();
        Wait(2000);
        Took.push_back(Run.Stop());
        Ok = CheckedRun(Form, Run.Path, Clock.elapsed());
        QFile::remove(Run.Path);
    }
    std::sort(Took.begin(), Took.end());
    if (!Took.empty())
        std::printf("Stop latency over %zu runs: median %.2f ms, max %.2f ms\n", Took.size(),
                    Took[Took.size() / 2], Took.back());
    return Ok ? 0 : 1;
}

int Screenshot(TMainForm& Form, const QString& File, bool WithChart) {
    // The window as a user first sees it: a time-stamped log in the current directory, which is
    // a temporary one here, since the file itself is not wanted.
    const QString Target = QFileInfo(File).absoluteFilePath();
    QTemporaryDir Dir;
    if (!Dir.isValid() || !QDir::setCurrent(Dir.path()))
        return 1;
    Form.ShowChart(WithChart);
    Form.StartButton()->click();
    // Long enough for the chart to show a few periods of both signals.
    Wait(WithChart ? 7500 : 1500);
    const bool Saved = Form.grab().save(Target);
    Form.StopButton()->click();
    return Saved ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The checks expect both ranges at ±10V: the user's own stored choices stay out, and
    // untouched.
    const QTemporaryDir Settings;
    if (!Settings.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Settings.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Settings.path());
    QApplication Application(argc, argv);
    const QStringList Args = Application.arguments();
    if (Args.size() < 3 || Args.size() > 5) {
        std::fprintf(
            stderr,
            "usage: run_driver soak MINUTES DIR | cpu SECONDS DIR "
            "[chart-hidden|chart-shown|chart-viewer] | stops COUNT DIR | screenshot FILE.png "
            "[chart]\n");
        return 2;
    }
    TErrorReport Report([](const QString& Caption, const QString& Text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Caption), qPrintable(Text));
    });
    TMainForm Form(SimulatedLibrary(), Report);
    Form.show();
    Wait(100);

    const QString Mode = Args[1];
    if (Mode == QLatin1String("screenshot"))
        return Screenshot(Form, Args[2], Args.size() > 3 && Args[3] == QLatin1String("chart"));
    if (Args.size() < 4)
        return 2;
    const double Amount = Args[2].toDouble();
    const QString Dir = QDir(Args[3]).absolutePath();
    if (Mode == QLatin1String("soak"))
        return Soak(Form, Amount, Dir);
    if (Mode == QLatin1String("cpu"))
        return Cpu(Form, Amount, Dir, Args.size() > 4 ? Args[4] : QString());
    if (Mode == QLatin1String("stops"))
        return Stops(Form, static_cast<int>(Amount), Dir);
    return 2;
}
