#pragma once

// The program's one window: the design's controls, the selected device and the event handlers.
// The window builds the controls and wires the panels that do the work, each an object of its
// own: the run (TRunPanel), the chart beside the controls (TChartDock), the menu bar with the ways
// into the log viewer (TMainMenu) and the device list (TDeviceList). No panel knows the window or
// another panel: they tell what happened by their signals, and the handlers here hand on to them.

#include "app/ErrorReport.h"
#include "core/LogNaming.h"
#include "device/VordaxApi.h"
#include "platform/Wait.h"
#include "run/Acquisition.h"
#include "run/ExitStatus.h"
#include "run/LibraryCalls.h"

#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TChartDock;
class TChartPane;
class TDeviceList;
class TLogCloseDialog;
class TMainMenu;
class TRadioGroup;
class TReadout;
class TReadoutLabel;
class TRunPanel;
class TLibrarySource;

class TMainForm : public QWidget {
    Q_OBJECT

  public:
    // Builds every control, then runs FormCreate. Library and Report must outlive the window.
    TMainForm(const TVordaxLibrary& Library, TErrorReport& Report, QWidget* Parent = nullptr);
    // The same on the library Source serves, whose host, when it has one, is watched and renewed
    // by the runs (LibrarySource.h). Source must outlive the window.
    TMainForm(TLibrarySource& Source, TErrorReport& Report, QWidget* Parent = nullptr);
    // Ends a run still going and drains its log first.
    ~TMainForm() override;

    // The controls, each also findable by its name as the Qt object name. The window owns them.
    QGroupBox* DeviceGroup() const { return FDeviceGroup; }
    QComboBox* DeviceCombo() const { return FDeviceCombo; }
    QPushButton* DeviceDetectButton() const { return FDeviceDetectButton; }
    QGroupBox* LogGroup() const { return FLogGroup; }
    QRadioButton* TimestampRadio() const { return FTimestampRadio; }
    QLabel* Label1() const { return FLabel1; }
    QRadioButton* GivenNameRadio() const { return FGivenNameRadio; }
    QLineEdit* GivenNameEdit() const { return FGivenNameEdit; }
    QRadioButton* NoLogRadio() const { return FNoLogRadio; }
    TRadioGroup* AD0RangeRadios() const { return FAD0RangeRadios; }
    TRadioGroup* AD1RangeRadios() const { return FAD1RangeRadios; }
    QWidget* Panel1() const { return FPanel1; }
    QPushButton* StartButton() const { return FStartButton; }
    QPushButton* StopButton() const { return FStopButton; }
    TReadoutLabel* TimestampLabel() const { return FTimestampLabel; }
    TReadoutLabel* ADCLabel0() const { return FADCLabel0; }
    TReadoutLabel* ADCLabel1() const { return FADCLabel1; }
    TReadout* Readout() const { return FReadout; } // draws the three lines above
    QPlainTextEdit* LogMemo() const { return FLogMemo; }
    QTimer* ReadTime() const { return FReadTime; }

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
    // TRunPanel::SessionEndLimit for the file; no box waits for anybody.
    void EndSession();
    // The program's exit status as the runs made so far give it, the same statuses as the
    // recorder's for the same outcomes (the lowest non-zero one of all runs).
    TExitStatus ExitStatus() const;

    // Posted by each successful read so that the labels are redrawn after the tick, not in it.
    static constexpr QEvent::Type WM_SHOWREADINGS = static_cast<QEvent::Type>(QEvent::User + 153);

    // The device and log side of a run, with LastReading.
    TAcquisition& Acquisition() const;
    // Where the decimal symbol comes from, asked again for every number. Tests replace it.
    // Unset, the user's regional settings serve (read anew each time, so a change applies at once).
    std::function<QLocale()> SystemLocale;
    char DecimalSeparator() const;
    // The local time of a Start, for the time-stamped log names. Tests replace it.
    std::function<std::tm()> LocalTime = LocalTimeNow;
    // The box that shows a stopped run's log still being written; null when none is shown.
    TLogCloseDialog* LogCloseDialog() const;

    // Beside the design: the menu bar above the controls and the chart pane to their right.
    // Neither changes the controls' client area.
    TChartPane* ChartPane() const;
    // The device library in use, for the About box: its path, or "built-in simulated device".
    void SetDeviceLibrarySource(const std::string& Source);
    // The design's client area, where the controls are: below the menu bar, left of the chart.
    QRect ClientRect() const;
    // Shows or hides the chart pane: the window widens by the pane's width, or gives it back.
    void ShowChart(bool Shown);

    // Log viewers: Open Log in the Questrovia menu with the recent logs under it, View > Open
    // Current Log, logs dropped on the window and a click on the message line "Logged to ..."
    // each open a viewer, or raise the one already open.
    // Opens (or raises) a viewer of FileName; the viewer runs apart from the window and its run.
    void OpenLog(const QString& FileName);
    void OpenCurrentLog();

  protected:
    bool event(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    // Closing the window during a run stops the run first.
    void closeEvent(QCloseEvent* Event) override;

  private:
    TMainForm(const TVordaxLibrary& Library, TLibrarySource* Source, TErrorReport& Report,
              QWidget* Parent);
    void CreateControls();
    void CreatePanels(QLayout* Controls);
    void ConnectPanels();
    void SetTabOrder();
    void FormCreate();
    // The user's choices for a Start.
    TStartOptions StartOptions() const;
    // Locked while a run goes, in this order.
    void EnableInputs(bool Enabled);

    const TVordaxLibrary& FLibrary;
    TErrorReport& FReport;
    // Every device call of the window goes through here, watched once a stop is asked for.
    TLibraryCalls FCalls;

    QGroupBox* FDeviceGroup;
    QComboBox* FDeviceCombo;
    QPushButton* FDeviceDetectButton;
    QGroupBox* FLogGroup;
    QRadioButton* FTimestampRadio;
    QLabel* FLabel1;
    QRadioButton* FGivenNameRadio;
    QLineEdit* FGivenNameEdit;
    QRadioButton* FNoLogRadio;
    TRadioGroup* FAD0RangeRadios;
    TRadioGroup* FAD1RangeRadios;
    QWidget* FPanel1;
    QPushButton* FStartButton;
    QPushButton* FStopButton;
    TReadoutLabel* FTimestampLabel;
    TReadoutLabel* FADCLabel0;
    TReadoutLabel* FADCLabel1;
    TReadout* FReadout;
    QPlainTextEdit* FLogMemo;
    QTimer* FReadTime;

    TDeviceList* FDevices = nullptr;
    TChartDock* FChart = nullptr;
    TMainMenu* FMenu = nullptr;
    // Declared after the calls it uses: it goes first, ending a run still going.
    std::unique_ptr<TRunPanel> FRun;
};

// Sets the enabled state of the group box and of each of its direct children, labels included;
// children of children are left as they are.
void EnableGroup(QGroupBox* Group, bool Enabled);
