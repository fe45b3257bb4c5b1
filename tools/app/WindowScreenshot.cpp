// Renders the window as it opens, on the built-in simulated device and with no stored settings,
// into a PNG for the documentation: `window_screenshot OUTPUT.png [smallest | log-close-box]`.
// With "smallest" the window is at the smallest size it takes, a second into a run without a
// log; with "log-close-box" the picture is of the box a stopped run shows while its log will not
// close, for a FIFO deep in a folder tree. Runs on the offscreen platform, so it needs no display;
// QT_SCALE_FACTOR still applies.

#include "app/ErrorReport.h"
#include "app/LogCloseDialog.h"
#include "app/MainForm.h"
#include "device/SimulatedDevice.h"
#include "run/Acquisition.h"
#include "run/RunMessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    const QString Mode = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc < 2 || argc > 3 ||
        (argc == 3 && Mode != QLatin1String("smallest") &&
         Mode != QLatin1String("log-close-box"))) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [smallest | log-close-box]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own range choices stay out of the picture, and untouched.
    const QTemporaryDir Settings;
    if (!Settings.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Settings.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Settings.path());

    QApplication Application(argc, argv);
    QStringList Errors;
    TErrorReport Report([&](const QString&, const QString& Text) { Errors.append(Text); });
    TMainForm Form(SimulatedLibrary(), Report);
    Form.show();
    QWidget* Shown = &Form;
    if (Mode == QLatin1String("smallest")) {
        Form.resize(1, 1);
        Form.NoLogRadio()->setChecked(true);
        Form.StartButton()->click();
        QEventLoop Loop;
        QTimer::singleShot(1000, &Loop, &QEventLoop::quit);
        Loop.exec();
    } else if (Mode == QLatin1String("log-close-box")) {
        auto* Box = new TLogCloseDialog(&Form, [] {});
        Box->show();
        Box->SetBacklog(QString::fromStdString(BacklogText(
            {18942, 1034816}, "/srv/acquisition/bench-3/2024-05-17/long-term-drift/channel-pair-a/"
                              "questrovia-output.fifo")));
        Shown = Box;
    }
    QApplication::processEvents();
    for (const QString& Error : Errors)
        std::fprintf(stderr, "error report: %s\n", qPrintable(Error));
    if (!Errors.isEmpty())
        return 1;
    const bool Saved = Shown->grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    if (Form.StopButton()->isEnabled())
        Form.StopButton()->click();
    if (!Saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
