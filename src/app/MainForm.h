#pragma once

// The program's one window: every control, the selected device and the event handlers. The
// window's own handlers live in MainForm.cpp (creation, range storage, file-name edit) and
// MainFormDevices.cpp (discovery and selection), MainFormRun.cpp (starting, stopping, the periodic
// read and the display of the latest reading).

#include "app/ErrorReport.h"
#include "app/ExitGuard.h"
#include "app/ReadoutLabel.h"
#include "device/VordaxApi.h"
#include "run/Acquisition.h"
#include "run/ExitStatus.h"
#include "run/HangWatch.h"
#include "run/LibraryCalls.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;
class TChartPane;
class TLogCloseDialog;
class TPaneLayout;
class TRadioGroup;

class TMainForm : public QWidget {
    Q_OBJECT

  public:
    // Builds every control, then runs FormCreate. Library and Report must outlive the window.
    TMainForm(const TVordaxLibrary& Library, TErrorReport& Report, QWidget* Parent = nullptr);
    // Ends a run still going and drains its log first.
    ~TMainForm() override;

    // The controls, each also findable by its name as the Qt object name. The window owns them.
    QGroupBox* DeviceGroup;
    QComboBox* DeviceCombo;
    QPushButton* DeviceDetectButton;
    QGroupBox* LogGroup;
    QRadioButton* TimestampRadio;
    QLabel* Label1;
    QRadioButton* GivenNameRadio;
    QLineEdit* GivenNameEdit;
    QRadioButton* NoLogRadio;
    TRadioGroup* AD0RangeRadios;
    TRadioGroup* AD1RangeRadios;
    QWidget* Panel1;
    QPushButton* StartButton;
    QPushButton* StopButton;
    TReadoutLabel* TimestampLabel;
    TReadoutLabel* ADCLabel0;
    TReadoutLabel* ADCLabel1;
    TReadout* Readout; // draws the three lines above
    QPlainTextEdit* LogMemo;
    QTimer* ReadTime;

    // The device of the selected entry of DeviceCombo, -1 when none; it reaches the library
    // unchanged (as 0xFFFFFFFF).
    int32_t DeviceIndex = -1;

    // Event handlers. Each catches everything at its own boundary and hands it to the error report.
    void ADRangeRadiosClick();
    void GivenNameEditChange();
    void DeviceDetectButtonClick();
    void DeviceComboChange();
    void StartButtonClick();
    void StopButtonClick();
    void ReadTimeTimer();
    // Shows LastReading in the three labels; the handler of WM_SHOWREADINGS.
    void WMShowReadings();

    // Gives up on the rest of a stopped run's log that the file will not take.
    void AbandonLog();
    // Ending the program from outside (a signal): a run is stopped and its log closed as a close
    // of the window does, then the window closes without waiting for anybody. Asked a second
    // time, it gives up on a log that will not close.
    void CloseFromOutside();
    // The handle of the program's stop requests (TSignalWatch::Handle), so that a request that
    // comes while a device library call holds the window's thread is not lost on it: once a stop
    // is asked for (a request, closing the window), a library call that does not return within
    // THangWatch::Limit ends the program with its log saved and exit status 6.
    void WatchStopRequests(TWaitHandle Requests);
    // The session ends (logoff, shutdown): the system ends the program soon after this returns,
    // so a run is stopped and its log written and closed before, waiting at most
    // SessionEndLimit for the file; no box waits for anybody.
    void EndSession();
    static constexpr std::chrono::seconds SessionEndLimit{10};
    // The program's exit status as the runs made so far give it, the same statuses as the
    // recorder's for the same outcomes (the lowest non-zero one of all runs).
    TExitStatus ExitStatus() const { return FExitStatus; }

    // Posted by each successful read so that the labels are redrawn after the tick, not in it.
    static constexpr QEvent::Type WM_SHOWREADINGS = static_cast<QEvent::Type>(QEvent::User + 153);

    // The device and log side of a run, with LastReading.
    TAcquisition& Acquisition() const { return *FAcquisition; }
    // Where the decimal symbol comes from, asked again for every number. Tests replace it.
    // Unset, the user's regional settings serve (read anew each time, so a change applies at once).
    std::function<QLocale()> SystemLocale;
    char DecimalSeparator() const;
    // The local time of a Start, for the time-stamped log names. Tests replace it.
    std::function<std::tm()> LocalTime = LocalTimeNow;

    // How long a Stop waits for the log before it lets the event loop run, and how long before it
    // shows what is left and offers to give up on it.
    static constexpr int CloseWaitMs = 50;
    static constexpr int CloseDialogMs = 1000;
    // The box that shows a log still being written; null when none is shown.
    TLogCloseDialog* LogCloseDialog() const { return FCloseDialog; }

    // Beside the design (MainFormMenu.cpp, MainFormChart.cpp): the menu bar above the controls
    // and the chart pane to their right. Neither changes the controls' client area.
    QMenuBar* MenuBar = nullptr;
    QAction* ChartAction = nullptr;
    TChartPane* ChartPane = nullptr;
    // The device library in use, for the About box: its path, or "built-in simulated device".
    std::string DeviceLibrarySource;
    // The design's client area, where the controls are: below the menu bar, left of the chart.
    QRect ClientRect() const;
    // Shows or hides the chart pane: the window widens by the pane's width, or gives it back.
    void ShowChart(bool Shown);

    // Beside the design (MainFormViewer.cpp): log viewers. Open Log in the Questrovia menu with
    // the recent logs under it, View > Open Current Log, logs dropped on the window and a click
    // on the message line "Logged to ..." each open a viewer, or raise the one already open.
    QAction* OpenLogAction = nullptr;
    QAction* OpenCurrentLogAction = nullptr;
    // Opens (or raises) a viewer of FileName; the viewer runs apart from the window and its run.
    void OpenLog(const QString& FileName);
    void OpenCurrentLog();

  protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    // Closing the window during a run stops the run first.
    void closeEvent(QCloseEvent* Event) override;

    const TVordaxLibrary& FLibrary;
    TErrorReport& FReport;
    // Every device call of the window goes through here, watched once a stop is asked for.
    TLibraryCalls FCalls;

  private:
    void CreateControls();
    void SetTabOrder();
    void FormCreate();
    void CreateRun();
    // Called on the log writer's thread.
    void WriterFailed(const TErrorInfo& Error);
    // Shows the writer errors handed over so far, each in a box of its own; when the program is
    // ending unattended they go to standard error instead.
    void ShowWriterErrors(bool WaitForUser);
    void AppendLines(const std::vector<std::string>& Lines);
    void SetRunningState(bool Running);
    // The end of a Stop, once the log is closed.
    void FinishStop();
    // A device library call does not return after a stop was asked for: save the log and end.
    [[noreturn]] void RescueAfterHang(const TLibraryCalls::TInside& Hung);
    void WatchLogClosing();
    void ShowStale(bool Stale);

    void CreateMenuAndChart(QVBoxLayout* Controls);
    void CreateMenu();
    void CreateViewerActions(QMenu* Program, QAction* Before, QMenu* View);
    void ChooseLog();
    void ListRecentLogs(QMenu* Program);
    // Sizes the window so that its client area has that size, the menu bar and a shown chart
    // around it.
    void ResizeClient(QSize Client);
    void OpenLogFolder();
    void ShowAbout();
    void StoreChartChoices();
    // Each Start, whether it succeeded or not: the log file for Open Log Folder, a new chart.
    void NoteStart(const TStartResult& Started);
    // Every scan of a successful read, after its rows were queued.
    void FeedChart(std::span<const TScanRecord> Scans);
    // The reading the labels show, in the chart's legend at the same moment.
    void ShowReadingInChart(const TReading& Reading);

    TPaneLayout* FPaneLayout = nullptr;
    int FChartWidth = 0;
    QString FLastLogFile;
    QList<QAction*> FRecentActions;

    // Declared before the acquisition: the writer's thread may use them until it has gone.
    std::mutex FWriterErrorsMutex;
    std::vector<TErrorInfo> FWriterErrors;
    std::unique_ptr<THangWatch> FHangWatch;
    std::unique_ptr<TAcquisition> FAcquisition;
    std::unique_ptr<TExitGuard> FExitGuard;
    // The program's file name, for what it says on standard error.
    std::string FProgramName;

    // While a stopped run's log is still being written.
    QTimer* FCloseWatch = nullptr;
    QElapsedTimer FCloseWaited;
    TLogCloseDialog* FCloseDialog = nullptr;
    // The window closes once the log is closed; no box waits for the user then if unattended.
    bool FCloseWhenStopped = false;
    bool FUnattended = false;
    bool FInCloseEvent = false;
    bool FStale = false; // the readout is greyed: a plain flag, as the tick asks at every read
    // What the last Stop reported and whether the run's read hit an error of its own, for the
    // run's exit status once its log is closed.
    TStopResult FLastStop;
    bool FRunReadError = false;
    TExitStatus FExitStatus = TExitStatus::Done;
};

// Sets the enabled state of the group box and of each of its direct children, labels included;
// children of children are left as they are.
void EnableGroup(QGroupBox* Group, bool Enabled);
