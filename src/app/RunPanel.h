#pragma once

// The window's side of a run: Start, Stop, the periodic read and the readout, the wait for a log
// file that is slow to close, and how a run ends with the window (closed, ended from outside, the
// session ending, a library call that never returns). The device and the log file are
// TAcquisition's business and the text of every line comes from the run layer; here are the
// buttons and the readout of Panel1, the timer, the message lines and the boxes. What the rest of
// the window makes of a run it learns from the signals.

#include "app/ErrorReport.h"
#include "platform/Wait.h"
#include "run/Acquisition.h"
#include "run/ExitStatus.h"
#include "run/LibraryCalls.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
class TExitGuard;
class THangWatch;
class TLogCloseDialog;
class TReadout;
class TReadoutLabel;

// The window's controls a run drives; all outlive the panel.
struct TRunControls {
    QPushButton* StartButton = nullptr;
    QPushButton* StopButton = nullptr;
    QTimer* ReadTime = nullptr;
    TReadout* Readout = nullptr; // draws the three labels
    TReadoutLabel* TimestampLabel = nullptr;
    TReadoutLabel* ADCLabel0 = nullptr;
    TReadoutLabel* ADCLabel1 = nullptr;
    QPlainTextEdit* Messages = nullptr;
    // The window: the box of a log slow to close belongs to it, and the readout greys with its
    // palette.
    QWidget* Window = nullptr;
};

class TRunPanel : public QObject {
    Q_OBJECT

  public:
    // How long a Stop waits for the log before it lets the event loop run, and how long before it
    // shows what is left and offers to give up on it.
    static constexpr int CloseWaitMs = 50;
    static constexpr int CloseDialogMs = 1000;
    // The longest the end of the session waits for the log file.
    static constexpr std::chrono::seconds SessionEndLimit{10};

    // Calls (every device call of the window) and Report must outlive the panel.
    TRunPanel(TLibraryCalls& Calls, TErrorReport& Report, const TRunControls& Controls,
              QObject* Parent = nullptr);
    // Ends a run still going and drains its log first, within a bounded time.
    ~TRunPanel() override;

    // The user's choices for a run, asked for once the run has said it is starting.
    using TChoices = std::function<TStartOptions()>;
    // Start and Stop raise what the run layer raises; the caller's handler reports it.
    void Start(const TChoices& Choices);
    void Stop();
    // One tick of ReadTime.
    void Tick(char DecimalSeparator);
    // Shows the latest reading in the three labels.
    void ShowReading(char DecimalSeparator);
    // Gives up on the rest of a stopped run's log that the file will not take.
    void AbandonLog();

    // The window is closing: a run is stopped first. False while its log is still being written;
    // the window may close once Stopped says so.
    bool Close();
    // Asked to end from outside (a signal): true when the window is to close now, unattended.
    // Asked again while the log will not close, it gives up on the log instead.
    bool EndFromOutside();
    // The session ends: the run is stopped and its log closed, waiting at most SessionEndLimit
    // for the file; no box waits for anybody.
    void EndSession();
    // See TMainForm::WatchStopRequests.
    void WatchStopRequests(TWaitHandle Requests);

    TAcquisition& Acquisition() const { return *FAcquisition; }
    // The lowest non-zero status of all runs so far, as the recorder's for the same outcomes.
    TExitStatus ExitStatus() const { return FExitStatus; }
    // The box that shows a log still being written; null when none is shown.
    TLogCloseDialog* LogCloseDialog() const { return FCloseDialog; }

  signals:
    // A Start made a log file, named here as the run layer opened it (kept also when the device
    // then refused the run).
    void LogStarted(const QString& FileName);
    // A run started; its scans follow.
    void Started();
    // The run began or ended. Told after the buttons changed and before the focus moves, so that
    // the window's other inputs change in between, in the order the user may see them flicker.
    void RunningChanged(bool Running);
    // Every scan of a successful read, in acquisition order, after its rows were queued; valid
    // only while the signal is delivered.
    void ScansRead(std::span<const TScanRecord> Scans);
    // A read succeeded: the readout is due, once the tick has returned.
    void ReadingDue();
    // The reading the labels show now.
    void ReadingShown(const TReading& Reading);
    // A Stop is complete: the log is closed and the run idle. CloseWindow: a close of the window
    // waited for it.
    void Stopped(bool CloseWindow);

  private:
    void Append(const std::string& Line);
    void AppendLines(const std::vector<std::string>& Lines);
    void SetRunningState(bool Running);
    // Stop as the Stop button's handler runs it, its errors reported here.
    void StopGuarded();
    // The end of a Stop, once the log is closed.
    void FinishStop();
    void WatchLogClosing();
    void ShowStale(bool Stale);
    // Called on the log writer's thread.
    void WriterFailed(const TErrorInfo& Error);
    // Shows the writer errors handed over so far, each in a box of its own; when the program is
    // ending unattended they go to standard error instead.
    void ShowWriterErrors(bool WaitForUser);
    // A device library call does not return after a stop was asked for: save the log and end.
    [[noreturn]] void RescueAfterHang(const TLibraryCalls::TInside& Hung);

    TErrorReport& FReport;
    TRunControls FControls;
    // The program's file name, for what it says on standard error.
    std::string FProgramName;

    // Declared before the acquisition: the writer's thread may use them until it has gone.
    std::mutex FWriterErrorsMutex;
    std::vector<TErrorInfo> FWriterErrors;
    std::unique_ptr<THangWatch> FHangWatch;
    std::unique_ptr<TAcquisition> FAcquisition;
    std::unique_ptr<TExitGuard> FExitGuard;

    // While a stopped run's log is still being written.
    QTimer* FCloseWatch = nullptr;
    QElapsedTimer FCloseWaited;
    TLogCloseDialog* FCloseDialog = nullptr;
    // The window closes once the log is closed; no box waits for the user then if unattended.
    bool FCloseWhenStopped = false;
    bool FUnattended = false;
    bool FInClose = false;
    bool FStale = false; // the readout is greyed: a plain flag, as the tick asks at every read
    // What the last Stop reported and whether the run's read hit an error of its own, for the
    // run's exit status once its log is closed.
    TStopResult FLastStop;
    // How the library's host was lost, when that ended the last run.
    std::optional<THostCrash> FLost;
    bool FRunReadError = false;
    TExitStatus FExitStatus = TExitStatus::Done;
};
