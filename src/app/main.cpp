// The program entry: the application, the device library, the window and the message loop. No
// options and no environment variables; the application name stays unset, so error boxes carry
// the program file's name.

#include "DeviceLibrary.h"
#include "ErrorReport.h"
#include "MainForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    TErrorReport Report;
    const TDeviceLibrary Library = LoadDeviceLibrary();
    if (!Library.Problem().empty())
        Report.Report({"Exception", Library.Problem()});
    TMainForm MainForm(Library.Table(), Report);
    MainForm.DeviceLibrarySource = Library.Source();
    MainForm.show();
    return Application.exec();
}
