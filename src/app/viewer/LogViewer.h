#pragma once

// A log viewer window (several may be open, each on its own log; closing one touches nothing
// else): the plot with its overview strip, the cursors' table, a toolbar (Fit, Follow, the
// channels, the y scale, the time axis) and a status bar with the pointer's time, the rows and
// the lines the reader skipped. The log is read by a TLogLoader on its own thread, drawn as it
// comes in, with progress and Cancel in the status bar; a log that grows is followed. A file that
// is not a log shows the reader's message in place of the plot and nothing else happens.

#include "app/viewer/LogLoader.h"

#include <QMainWindow>
#include <memory>
#include <optional>
#include <thread>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScreen;
class QSplitter;
class QStackedWidget;
class TCursorTable;
class TLogOverview;
class TLogPlot;

class TLogViewer : public QMainWindow {
    Q_OBJECT

  public:
    explicit TLogViewer(const QString& FileName, QWidget* Parent = nullptr);
    ~TLogViewer() override;

    // Opens a viewer of FileName, or raises the one already open on it; returns it. A viewer
    // opened from the main window is a window of its own that belongs to it (Owner): it goes when
    // the main window goes, and does not keep the program running once the main window is closed.
    static TLogViewer* Open(const QString& FileName, QWidget* Owner = nullptr);

    const QString& FileName() const { return FFileName; }
    // No larger than Screen's room for windows (a high scale factor makes the usual size larger
    // than many screens), and placed inside it.
    void FitToScreen(QScreen* Screen);
    // Where the decimal symbol comes from, asked at each frame.
    void SetDecimalSeparator(char Separator);

    TLogPlot* Plot = nullptr;
    TLogOverview* Overview = nullptr;
    TCursorTable* Table = nullptr;
    QLabel* Message = nullptr;    // the reader's message for a file that is not a log
    QLabel* CursorHint = nullptr; // how to place the cursors, while they are not both placed
    QLabel* PointerLabel = nullptr;
    QLabel* RowsLabel = nullptr;
    QLabel* SkippedLabel = nullptr;
    QProgressBar* LoadBar = nullptr;
    QPushButton* CancelButton = nullptr;
    QAction* FitAction = nullptr;
    QAction* FollowAction = nullptr;
    QAction* ChannelActions[2] = {nullptr, nullptr};
    QAction* WallClockAction = nullptr;
    QAction* ExportAction = nullptr;
    QAction* PictureAction = nullptr;
    QAction* CopyAction = nullptr;
    QComboBox* ScaleCombo = nullptr;

    std::shared_ptr<TLogFile> Log() const { return FLoader->Log(); }
    bool Loading() const { return FLoading; }
    bool Failed() const { return FFailed; }

    // Writes Rows of the log as a log of its own, byte for byte (questrovia-log cut's export);
    // raises what the export raises.
    void ExportSpanTo(const QString& Output);
    // The rows Export Span writes: those the cursor table measures, from the scan at one cursor to
    // the scan at the other, both included; without both cursors, the visible span.
    TRowRange SpanRows() const;

  private:
    void CreateActions();
    void CreateLayout();
    void Opened(bool Growing);
    void ShowProgress(qulonglong Done, qulonglong Total, qulonglong Rows);
    void LoadDone(bool Cancelled);
    void ShowFailure(const QString& Text, bool WasOpened, const QString& FirstLine);
    void Grew();
    void UpdateStatus();
    void UpdateTable();
    void FitTable();
    void ShowPointer(std::optional<int64_t> Time);
    // Asks for the file, then writes it on a thread of its own; ExportDone tells how it went.
    void ExportSpan();
    void ExportDone(const QString& Problem, TRowRange Rows, const QString& Output);
    void SavePicture();
    void ScaleChosen(int Index);
    // The scale box says what the y axis shows: fitted, a range's span or a zoom's volts.
    void ShowScale();

    QString FFileName;
    char FSeparator = '.';
    std::unique_ptr<TLogLoader> FLoader;
    QStackedWidget* FPages = nullptr;
    QSplitter* FSplitter = nullptr;
    bool FLoading = true;
    bool FFailed = false;
    bool FExporting = false;
    std::optional<int64_t> FPointerTime; // the time under the pointer, as last told
    // Last: joined first when the viewer goes, while everything it uses is still there.
    std::jthread FExport;
};
