#pragma once

// The menu bar above the controls and the window's ways into the log viewer. Questrovia: Open Log
// with the recent logs under it, Open Log Folder, Quit; View: Chart, Open Current Log; Help:
// About. Its mnemonics Q, V and H, and C for the chart, stay clear of the window's own: Alt+A,
// Alt+O, Alt+F and Alt+R belong to Start, Stop, the log group and the range groups.
//
// A log is opened from Open Log, a recent log, Open Current Log, a click on the message line
// "Logged to ...", a drop on the window and the command line; each viewer is a window of its own
// that reads its log on its own thread, so the window's timer and a run never wait for it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QMimeData;
class QPlainTextEdit;
class QWidget;
class TErrorReport;
class TLogViewer;

class TMainMenu : public QObject {
    Q_OBJECT

  public:
    // Builds the menu bar in Window, whose shortcuts then work wherever the focus is in it. A click
    // on Messages' "Logged to" line opens the current log. Report must outlive the menu.
    TMainMenu(QWidget* Window, QPlainTextEdit* Messages, TErrorReport& Report,
              QObject* Parent = nullptr);

    QMenuBar* Bar() const { return FBar; }
    // Ticks or clears View > Chart; a change is told by ChartChosen.
    void CheckChart(bool Shown);
    // The device library in use, for the About box: its path, or "built-in simulated device".
    void SetDeviceLibrarySource(const std::string& Source) { FDeviceLibrarySource = Source; }
    // A run made a log file: the current log from now on.
    void NoteLog(const QString& FileName);
    // Opens (or raises) a viewer of FileName, a window of its own that belongs to the window.
    TLogViewer* OpenViewer(const QString& FileName);
    void OpenCurrentLog();

    // The local files among what is dragged onto the window.
    static QStringList DroppedFiles(const QMimeData* Data);

  signals:
    // View > Chart was ticked or cleared.
    void ChartChosen(bool Shown);
    // A log is to be opened in a viewer.
    void OpenLogAsked(const QString& FileName);

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    void CreateViewerActions(QMenu* Program, QAction* Before, QMenu* View);
    void ListRecentLogs(QMenu* Program);
    void ChooseLog();
    void OpenLogFolder();
    void ShowAbout();

    QWidget* FWindow;
    QPlainTextEdit* FMessages;
    TErrorReport& FReport;
    QMenuBar* FBar = nullptr;
    QAction* FChartAction = nullptr;
    QAction* FOpenLogAction = nullptr;
    QAction* FOpenLogFolderAction = nullptr;
    QAction* FOpenCurrentLogAction = nullptr;
    QList<QAction*> FRecentActions;
    QString FLastLogFile;
    std::string FDeviceLibrarySource;
};
