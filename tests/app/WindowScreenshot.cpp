// Renders the window as it opens, on the built-in simulated device and with no stored settings,
// into a PNG for the documentation: `window_screenshot OUTPUT.png`. Runs on the offscreen
// platform, so it needs no display.

#include "ErrorReport.h"
#include "MainForm.h"
#include "SimulatedDevice.h"

#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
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
    QApplication::processEvents();
    for (const QString& Error : Errors)
        std::fprintf(stderr, "error report: %s\n", qPrintable(Error));
    if (!Errors.isEmpty())
        return 1;
    if (!Form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
