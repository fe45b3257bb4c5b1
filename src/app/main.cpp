// The program entry: the application, the device library, the window, a viewer for each log named
// on the command line, and the message loop. Only --help, --version, Qt's own options and logs,
// no environment variables; the application name stays
// unset, so error boxes carry the program file's name.

#include "app/CommandLine.h"
#include "app/DesktopEntry.h"
#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "app/SignalWatch.h"
#include "app/settings/DeviceSettings.h"
#include "core/Exceptions.h"
#include "platform/ProgramName.h"
#include "platform/Terminal.h"
#include "platform/WriteSignals.h"
#include "run/LibrarySource.h"

#include <QApplication>
#include <QSessionManager>
#include <chrono>
#include <clocale>
#include <memory>

namespace {

// The library served from its own process unless the user's settings ask for it in the window;
// one that cannot serve, or whose host cannot start, leaves the simulator in its place, told in a
// box as ever.
std::unique_ptr<TLibrarySource> ChooseLibrarySource(TErrorReport& Report) {
    TLibraryRequest Request;
    Request.InProcess = LibraryInProcessSetting();
    Request.ProgramPath = OwnProgramPath();
    // The window's calls run on its own thread: a hosted call that hangs is given up on after
    // this long, so that the window comes back (the run ends as for a crash) instead of staying
    // frozen until it is told to end. Far above what any call takes by design (a read waits
    // 0.1 s for its scans).
    Request.CallTimeout = std::chrono::seconds(10);
    try {
        auto Source = std::make_unique<TLibrarySource>(Request);
        if (!Source->Problem().empty())
            Report.Report({"Exception", Source->Problem()});
        return Source;
    } catch (const Exception& Failure) {
        Report.Report({"Exception", Failure.Message() + "; the built-in simulated device serves "
                                                        "instead."});
        Request.Simulated = true;
        return std::make_unique<TLibrarySource>(Request);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    UseParentConsole();
    AnswerHelpOrVersion(argc, argv);
    IgnoreWriteSignals();
    GuardApplicationStart(argc, argv);
    QApplication Application(argc, argv);
    ApplicationStarted();
    // Qt has set the C library's locale from the user's; a device library loaded into this
    // process that reads or writes numbers with strtod or printf must see the "C" form it was
    // written for. The program's own numbers take the user's decimal symbol from elsewhere.
    std::setlocale(LC_NUMERIC, "C");
    const QStringList Logs = LogArguments();
    TieToDesktopEntry();
    TErrorReport Report;
    std::unique_ptr<TLibrarySource> Library = ChooseLibrarySource(Report);
    TMainForm MainForm(*Library, Report);
    // Ended from outside, the program stops a run and closes its log first, then exits with 0.
    const TSignalWatch Signals([&MainForm](int) { MainForm.CloseFromOutside(); });
    MainForm.WatchStopRequests(Signals.Handle());
    // Logoff or shutdown: Windows asks with WM_QUERYENDSESSION, an X session manager with its
    // own request; either way the log is to be closed before the system ends the process.
    QObject::connect(&Application, &QGuiApplication::commitDataRequest, &MainForm,
                     [&MainForm](QSessionManager&) { MainForm.EndSession(); });
    MainForm.SetDeviceLibrarySource(Library->Source());
    MainForm.show();
    for (const QString& Log : Logs)
        MainForm.OpenLog(Log);
    const int Loop = Application.exec();
    return Loop != 0 ? Loop : static_cast<int>(MainForm.ExitStatus());
}
