// The program entry: the application, the device library, the window and the message loop. No
// options and no environment variables; the application name stays unset, so error boxes carry
// the program file's name.

#include "DeviceLibrary.h"
#include "ErrorReport.h"
#include "MainForm.h"
#include "SignalPipe.h"
#include "SignalWatch.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    IgnoreWriteSignals();
    QApplication Application(argc, argv);
    TErrorReport Report;
    const TDeviceLibrary Library = LoadDeviceLibrary();
    if (!Library.Problem().empty())
        Report.Report({"Exception", Library.Problem()});
    TMainForm MainForm(Library.Table(), Report);
    // Ended from outside, the program stops a run and closes its log first, then exits with 0.
    const TSignalWatch Signals([&MainForm](int) { MainForm.CloseFromOutside(); });
    MainForm.show();
    return Application.exec();
}
