/*
 * A window showing one log file while a TLogLoader reads it on its own thread. The loader's
 * signals (Opened, Progress, Loaded, Grew, Failed) hand the growing log to the plot, invalidate
 * the overview and refresh the status bar; the plot's signals in turn drive the cursor table, the
 * pointer text, the scale box and the toggle actions. A failure before the log opened swaps the
 * plot for a message page. Export Span runs on a thread of its own and reports back to the
 * window's thread through a queued call.
 */
#include "app/viewer/LogViewer.h"

#include "app/chart/ChartStyle.h"
#include "app/settings/RecentLogs.h"
#include "app/viewer/CursorTable.h"
#include "app/viewer/LogOverview.h"
#include "app/viewer/LogPlot.h"
#include "core/Exceptions.h"
#include "logfile/SpanExport.h"
#include "platform/SystemError.h"
#include "run/Ranges.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Paths in messages are shown with the platform's own separators.
QString Shown(const QString& FileName) {
    return QDir::toNativeSeparators(FileName);
}

} // namespace

// FLoader is built from FFileName, so FFileName must be declared before FLoader in the class for
// the absolute path to be ready.
TLogViewer::TLogViewer(const QString& FileName, QWidget* Parent)
    : QMainWindow(Parent, Qt::Window), FFileName(QFileInfo(FileName).absoluteFilePath()),
      FLoader(std::make_unique<TLogLoader>(FFileName)) {
    setObjectName(QStringLiteral("LogViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(FFileName).fileName() + QStringLiteral(" \u2013 Questrovia"));
    // The layout comes first: the actions connect to Plot and Table, and UpdateTable needs Table,
    // CursorHint and Plot.
    CreateLayout();
    CreateActions();
    UpdateTable();

    // Every loader signal is connected before Start, so none emitted at once on the loader's
    // thread is missed.
    connect(FLoader.get(), &TLogLoader::Opened, this, &TLogViewer::Opened);
    connect(FLoader.get(), &TLogLoader::Progress, this, &TLogViewer::ShowProgress);
    connect(FLoader.get(), &TLogLoader::Loaded, this, &TLogViewer::LoadDone);
    connect(FLoader.get(), &TLogLoader::Grew, this, &TLogViewer::Grew);
    connect(FLoader.get(), &TLogLoader::Failed, this, &TLogViewer::ShowFailure);
    // Whether the file is growing is known once the loader has looked at it, on its thread.
    Plot->SetFollowing(false);
    FollowAction->setChecked(false);
    FLoader->Start();
}

TLogViewer::~TLogViewer() = default;

// The same absolute path already shown in a window that has not failed raises that window; a
// failed one is left as it is and a new window is opened beside it.
TLogViewer* TLogViewer::Open(const QString& FileName, QWidget* Owner) {
    const QString Path = QFileInfo(FileName).absoluteFilePath();
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (auto* Viewer = qobject_cast<TLogViewer*>(Window);
            Viewer && Viewer->FileName() == Path && !Viewer->Failed()) {
            Viewer->showNormal();
            Viewer->raise();
            Viewer->activateWindow();
            return Viewer;
        }
    auto* Viewer = new TLogViewer(Path, Owner);
    // Sized to the owner's screen, or the primary one, before it is first shown.
    Viewer->FitToScreen(Owner ? Owner->screen() : QGuiApplication::primaryScreen());
    Viewer->show();
    TRecentLogs().Note(Path);
    return Viewer;
}

// With a room of 1366 x 728 and a 1200 x 640 window, the bound is 1350 x 680, so the size stays
// and the corner lands at (75, 20) past the room's corner. expandedTo keeps the window at least
// its minimum size even on a smaller screen, and max(0, …) then pins it to the room's top left.
void TLogViewer::FitToScreen(QScreen* Screen) {
    if (!Screen)
        return;
    // The screen's room less the window's frame, which the system adds around it (a guess
    // before the window is shown: a title bar and borders).
    const QRect Room = Screen->availableGeometry();
    constexpr int FrameWidth = 16, FrameHeight = 48;
    const QSize Size = size()
                           .boundedTo(QSize(Room.width() - FrameWidth, Room.height() - FrameHeight))
                           .expandedTo(minimumSizeHint());
    resize(Size);
    // Centred, and inside the room where it fits.
    const QPoint Corner(Room.left() + std::max(0, (Room.width() - Size.width() - FrameWidth) / 2),
                        Room.top() +
                            std::max(0, (Room.height() - Size.height() - FrameHeight) / 2));
    move(Corner);
}

// The plot and the table both label numbers, so both are redone with the new separator.
void TLogViewer::SetDecimalSeparator(char Separator) {
    FSeparator = Separator;
    Plot->SetDecimalSeparator(Separator);
    UpdateTable();
}

void TLogViewer::CreateLayout() {
    Plot = new TLogPlot;
    Plot->setObjectName(QStringLiteral("LogPlot"));
    Overview = new TLogOverview(*Plot);
    Overview->setObjectName(QStringLiteral("LogOverview"));
    Table = new TCursorTable;
    Table->setObjectName(QStringLiteral("CursorTable"));

    auto* PlotColumn = new QWidget;
    auto* Column = new QVBoxLayout(PlotColumn);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(2);
    Column->addWidget(Plot, 1);
    Column->addWidget(Overview);
    // The table at its own size, what to do with it below it while there are no cursors, then
    // nothing: no empty grey area.
    CursorHint = new QLabel(QStringLiteral("Click the plot to place cursor 1, Shift+click to "
                                           "place cursor 2: the table measures between them."));
    CursorHint->setObjectName(QStringLiteral("CursorHint"));
    CursorHint->setWordWrap(true);
    auto* TableColumn = new QWidget;
    auto* Right = new QVBoxLayout(TableColumn);
    Right->setContentsMargins(0, 0, 0, 0);
    Right->addWidget(Table);
    Right->addWidget(CursorHint);
    Right->addStretch(1);
    FSplitter = new QSplitter(Qt::Horizontal);
    FSplitter->addWidget(PlotColumn);
    FSplitter->addWidget(TableColumn);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    FSplitter->setCollapsible(1, false);
    // The plot takes whatever the table does not need.
    FSplitter->setSizes({10'000, Table->sizeHint().width()});

    Message = new QLabel;
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    Message->setAlignment(Qt::AlignCenter);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Message->setMargin(24);

    FPages = new QStackedWidget;
    FPages->addWidget(FSplitter);
    FPages->addWidget(Message);
    setCentralWidget(FPages);

    PointerLabel = new QLabel;
    RowsLabel = new QLabel;
    SkippedLabel = new QLabel;
    SkippedLabel->setObjectName(QStringLiteral("SkippedLabel"));
    LoadBar = new QProgressBar;
    // Per mille of the file, as ShowProgress sets it.
    LoadBar->setRange(0, 1000);
    LoadBar->setMaximumWidth(200);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    statusBar()->addWidget(PointerLabel, 1);
    statusBar()->addPermanentWidget(SkippedLabel);
    statusBar()->addPermanentWidget(RowsLabel);
    statusBar()->addPermanentWidget(LoadBar);
    statusBar()->addPermanentWidget(CancelButton);
    // The loader is only asked to stop: LoadDone then arrives with Cancelled set and keeps what
    // was read.
    connect(CancelButton, &QPushButton::clicked, this, [this] { FLoader->Cancel(); });

    connect(Plot, &TLogPlot::PointerAt, this, &TLogViewer::ShowPointer);
    connect(Plot, &TLogPlot::CursorsChanged, this, &TLogViewer::UpdateTable);
    connect(Plot, &TLogPlot::ViewChanged, this, &TLogViewer::UpdateStatus);
    // A starting size, which FitToScreen bounds to the screen in Open.
    resize(1200, 640);
}

void TLogViewer::CreateActions() {
    QMenu* File = menuBar()->addMenu(QStringLiteral("&File"));
    ExportAction = File->addAction(QStringLiteral("&Export Span…"), this, &TLogViewer::ExportSpan);
    ExportAction->setObjectName(QStringLiteral("ExportSpanAction"));
    ExportAction->setStatusTip(
        QStringLiteral("Write the rows between the cursors (or the visible ones) as a log"));
    // Off while loading: LoadDone turns it on, and ExportDone turns it back on only once loading
    // is over.
    ExportAction->setEnabled(false);
    PictureAction =
        File->addAction(QStringLiteral("Save &Picture…"), this, &TLogViewer::SavePicture);
    PictureAction->setObjectName(QStringLiteral("SavePictureAction"));
    File->addSeparator();
    QAction* Close = File->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    Close->setShortcut(QKeySequence::Close);

    QMenu* Edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    CopyAction = Edit->addAction(QStringLiteral("&Copy Measurements"), Table,
                                 &TCursorTable::CopyToClipboard);
    CopyAction->setShortcut(QKeySequence::Copy);
    Edit->addAction(ExportAction);

    QMenu* View = menuBar()->addMenu(QStringLiteral("&View"));
    QToolBar* Tools = addToolBar(QStringLiteral("View"));
    Tools->setObjectName(QStringLiteral("ViewerToolBar"));
    Tools->setMovable(false);

    FitAction = View->addAction(QStringLiteral("&Fit"), Plot, &TLogPlot::ShowAll);
    FitAction->setToolTip(QStringLiteral("Show the whole file (0)"));
    Tools->addAction(FitAction);
    FollowAction = View->addAction(QStringLiteral("F&ollow"));
    FollowAction->setObjectName(QStringLiteral("FollowAction"));
    FollowAction->setCheckable(true);
    FollowAction->setToolTip(QStringLiteral("Keep the newest scan at the right edge (End)"));
    // Both ways: a checked box drives the plot, and the plot's own change of following sets the
    // box; setChecked with the value already there emits no toggled, so the two never loop.
    connect(FollowAction, &QAction::toggled, Plot, &TLogPlot::SetFollowing);
    connect(Plot, &TLogPlot::FollowingChanged, FollowAction, &QAction::setChecked);
    Tools->addAction(FollowAction);
    Tools->addSeparator();
    View->addSeparator();
    for (int Channel = 0; Channel < 2; ++Channel) {
        QAction* Action = View->addAction(QLatin1String(ChartStyle::ChannelNames[Channel]));
        Action->setCheckable(true);
        Action->setChecked(true);
        connect(Action, &QAction::toggled, Plot,
                [this, Channel](bool Shown) { Plot->SetChannelShown(Channel, Shown); });
        Tools->addAction(Action);
        ChannelActions[Channel] = Action;
    }
    // Keeps the channel boxes in line when the plot changes the shown channels by itself.
    connect(Plot, &TLogPlot::ChannelsChanged, this, [this] {
        for (int Channel = 0; Channel < 2; ++Channel)
            ChannelActions[Channel]->setChecked(Plot->State().Shown[Channel]);
    });
    Tools->addSeparator();
    ScaleCombo = new QComboBox;
    ScaleCombo->setObjectName(QStringLiteral("ScaleCombo"));
    ScaleCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Item 0 is the fit, items 1 to N the ranges in RangeNames' order; ShowScale adds item N + 1
    // only while a zoom's scale is in force.
    ScaleCombo->addItem(QStringLiteral("Fit to the data"));
    for (const char* Name : RangeNames)
        ScaleCombo->addItem(QString::fromUtf8(Name));
    ScaleCombo->setToolTip(
        QStringLiteral("The y axis: fitted to the visible data, or a range's span"));
    connect(ScaleCombo, &QComboBox::activated, this, &TLogViewer::ScaleChosen);
    connect(Plot, &TLogPlot::ScaleChanged, this, &TLogViewer::ShowScale);
    Tools->addWidget(ScaleCombo);
    Tools->addSeparator();
    View->addSeparator();
    WallClockAction = View->addAction(QStringLiteral("&Wall-Clock Time"));
    WallClockAction->setObjectName(QStringLiteral("WallClockAction"));
    WallClockAction->setCheckable(true);
    WallClockAction->setToolTip(
        QStringLiteral("Local time from the file's name, instead of seconds from the first row"));
    connect(WallClockAction, &QAction::toggled, this, [this](bool On) {
        Plot->SetWallClock(On);
        // The widest time each axis gives, to the µs.
        Table->SetTimeTemplate(Plot->Renderer().TimeAxis().WallClock()
                                   ? QStringLiteral("0000-00-00 00:00:00.000000")
                                   : QStringLiteral("-00000.000000 s"));
        UpdateTable();
        // The pointer text is redrawn at the last pointer time, now on the other axis.
        ShowPointer(FPointerTime);
    });
    Tools->addAction(WallClockAction);
    // Only a log whose name carries a time stamp can show the wall clock.
    WallClockAction->setEnabled(StartFromLogName(FFileName).has_value());
}

// With three ranges, index 0 fits the data, 1 to 3 pick RangeScale(0) to RangeScale(2), and 4 is
// the zoom's own item. A negative index also fits.
void TLogViewer::ScaleChosen(int Index) {
    if (Index <= 0)
        Plot->SetBaseScale(std::nullopt);
    else if (Index <= static_cast<int>(std::size(RangeNames)))
        Plot->SetBaseScale(RangeScale(Index - 1));
    else
        ShowScale(); // the zoom's own scale, chosen again: it stays
}

// Brings the box into line with the plot's scale: the extra zoom item is there only while the
// fixed scale differs from the base one. A fixed scale equal to no range leaves the current item
// as it was.
void TLogViewer::ShowScale() {
    const std::optional<TVoltScale>& Scale = Plot->State().FixedScale;
    const int Ranges = static_cast<int>(std::size(RangeNames));
    // A zoom rectangle's volts are a scale of their own, fixed until Fit: the box says so, and
    // that values beyond it are marked at the plot's edges.
    const bool Zoomed = Scale && Scale != Plot->BaseScale();
    if (ScaleCombo->count() > Ranges + 1 && !Zoomed)
        ScaleCombo->removeItem(Ranges + 1);
    if (Zoomed) {
        const QString Text = QStringLiteral("Fixed: %1 to %2 V")
                                 .arg(ChartStyle::Significant(Scale->Low, 3, FSeparator),
                                      ChartStyle::Significant(Scale->High, 3, FSeparator));
        if (ScaleCombo->count() > Ranges + 1)
            ScaleCombo->setItemText(Ranges + 1, Text);
        else
            ScaleCombo->addItem(Text);
        ScaleCombo->setCurrentIndex(Ranges + 1);
        return;
    }
    if (!Scale) {
        ScaleCombo->setCurrentIndex(0);
        return;
    }
    for (int Code = 0; Code < Ranges; ++Code)
        if (RangeScale(Code) == *Scale) {
            ScaleCombo->setCurrentIndex(Code + 1);
            return;
        }
}

// Growing tells whether the file is still being written; the view follows its end only then.
void TLogViewer::Opened(bool Growing) {
    Plot->SetFollowing(Growing);
    Plot->SetLog(FLoader->Log());
    UpdateStatus();
}

// Done 3 of 8 gives 3 * 1000 / 8 = 375 per mille; min clamps a Done beyond Total to 1000. A range
// of 0 to 0 makes the bar show busy.
void TLogViewer::ShowProgress(qulonglong Done, qulonglong Total, qulonglong) {
    // The share the reader reports; a size it does not know yet (0) shows as busy, not as 0 %.
    if (Total == 0) {
        LoadBar->setRange(0, 0);
    } else {
        LoadBar->setRange(0, 1000);
        LoadBar->setValue(static_cast<int>(std::min<qulonglong>(Done, Total) * 1000 / Total));
    }
    // The picture grows with the file: what was read so far is drawn.
    Plot->LogGrew();
    Overview->Invalidate();
    UpdateStatus();
}

// Loading is over, cancelled or not: the bar and button go, export is allowed and the last rows
// are drawn.
void TLogViewer::LoadDone(bool Cancelled) {
    FLoading = false;
    LoadBar->hide();
    CancelButton->hide();
    ExportAction->setEnabled(true);
    Plot->LogGrew();
    Overview->Invalidate();
    UpdateStatus();
    if (Cancelled)
        statusBar()->showMessage(
            QStringLiteral("Loading cancelled: the rows read so far are shown."));
}

void TLogViewer::Grew() {
    // The plot's ViewChanged brings the status bar up to date.
    Plot->LogGrew();
    Overview->Invalidate();
}

// WasOpened tells a log that was read and then could not be followed from one that never opened.
// Only the second sets FFailed, which lets Open start a fresh window and keeps ExportDone from
// turning export back on.
void TLogViewer::ShowFailure(const QString& Text, bool WasOpened, const QString& Line) {
    FLoading = false;
    LoadBar->hide();
    CancelButton->hide();
    // Nothing more comes: the view no longer moves with the file, and Follow says so.
    Plot->SetFollowing(false);
    FollowAction->setEnabled(false);
    if (WasOpened) {
        // The log was read, then could not be followed (cut short, replaced): what was read stays.
        ExportAction->setEnabled(false);
        statusBar()->showMessage(Text);
        return;
    }
    FFailed = true;
    QString Shown = Text;
    if (!Line.isEmpty())
        Shown += QStringLiteral("\n\nLine 1 of the file reads:\n") + Line;
    Message->setText(Shown);
    FPages->setCurrentWidget(Message);
    ExportAction->setEnabled(false);
    PictureAction->setEnabled(false);
    FitAction->setEnabled(false);
}

// Before Opened there is no log yet and the labels stay as they are.
void TLogViewer::UpdateStatus() {
    const auto Log = FLoader->Log();
    if (!Log)
        return;
    const TLogSummary Summary = Log->Summary();
    const TRowRange Visible = Log->RowsIn(Plot->State().From, Plot->State().To);
    RowsLabel->setText(QStringLiteral("%1 of %2 rows").arg(Visible.Count()).arg(Summary.Rows));
    if (Summary.BadLines > 0) {
        const std::vector<TBadLine> Bad = Log->FirstBadLines();
        SkippedLabel->setText(
            QStringLiteral("%1 %2 skipped, the first at line %3 (%4)")
                .arg(Summary.BadLines)
                .arg(Summary.BadLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                .arg(Bad.empty() ? 0 : Bad.front().Line)
                .arg(Bad.empty() ? QString()
                                 : QString::fromStdString(FaultText(Bad.front().Fault))));
    } else {
        SkippedLabel->clear();
    }
}

// Either cursor may be set alone. Cursor 0 alone is measured against itself and its second column
// is cleared; cursor 1 alone takes the first place, so the first column is cleared. With one
// cursor the span statistics are emptied too.
void TLogViewer::UpdateTable() {
    const auto Log = FLoader->Log();
    const TPlotState& State = Plot->State();
    CursorHint->setVisible(!State.Cursors[0] || !State.Cursors[1]);
    if (!Log || (!State.Cursors[0] && !State.Cursors[1])) {
        Table->Show(std::nullopt, Plot->Renderer().TimeAxis(), FSeparator);
        FitTable();
        return;
    }
    const int64_t First = State.Cursors[0] ? *State.Cursors[0] : *State.Cursors[1];
    const int64_t Second = State.Cursors[1] ? *State.Cursors[1] : First;
    TCursorMeasure Measure = MeasureCursors(*Log, First, Second);
    if (!State.Cursors[0] || !State.Cursors[1]) {
        // One cursor: its values, no span.
        Measure.At[State.Cursors[0] ? 1 : 0].reset();
        Measure.Between = TSpanStats{};
    }
    Table->Show(Measure, Plot->Renderer().TimeAxis(), FSeparator);
    FitTable();
}

// With sizes {900, 300} and a table 350 wide, the splitter becomes {850, 350}; the plot keeps the
// rest. The sum must exceed the width so that the plot's share stays above zero.
void TLogViewer::FitTable() {
    // The table's column exactly as wide as the table, whatever it was before: a wall-clock time
    // widens it, seconds give the room back to the plot.
    const int Width = Table->sizeHint().width();
    CursorHint->setFixedWidth(Width);
    const QList<int> Sizes = FSplitter->sizes();
    if (Sizes.size() == 2 && Sizes[1] != Width && Sizes[0] + Sizes[1] > Width)
        FSplitter->setSizes({Sizes[0] + Sizes[1] - Width, Width});
}

void TLogViewer::ShowPointer(std::optional<int64_t> Time) {
    // Kept so that a switch of the time axis can redraw the text at the same place.
    FPointerTime = Time;
    if (!Time) {
        PointerLabel->clear();
        return;
    }
    PointerLabel->setText(Plot->Renderer().TimeAxis().PointerText(*Time, FSeparator));
}

// Both cursors: the rows between them, as the table measures them. Otherwise, one cursor or none,
// the rows of the visible span.
TRowRange TLogViewer::SpanRows() const {
    const auto Log = FLoader->Log();
    if (!Log)
        return {};
    const TPlotState& State = Plot->State();
    // The rows the cursor table measures.
    if (State.Cursors[0] && State.Cursors[1])
        return CursorRows(*Log, *State.Cursors[0], *State.Cursors[1]);
    return Log->RowsIn(State.From, State.To);
}

namespace {

// Writes Rows of Log, whose file is Source, to Output; raises what the export raises.
void WriteSpan(TLogFile& Log, TRowRange Rows, const QString& Source, const QString& Output) {
    std::error_code Error;
    const std::string Target = QFile::encodeName(Output).toStdString();
    if (std::filesystem::equivalent(QFile::encodeName(Source).toStdString(), Target, Error))
        throw EFCreateError(Shown(Output).toStdString() +
                            " is the log shown: a span is never written over its source");
    // The dialog asked before replacing a file.
    ExportRowsToFile(Log, Rows, Target, true);
}

// The system's own text is appended only when the exception carries a nonzero system error code.
QString ErrorText(const Exception& Error) {
    std::string Text = Error.Message();
    if (Error.SystemError() != 0)
        Text += ": " + SystemErrorText(Error.SystemError());
    return QString::fromStdString(Text);
}

} // namespace

// Writes on the caller's thread and lets the exception through, unlike ExportSpan.
void TLogViewer::ExportSpanTo(const QString& Output) {
    const auto Log = FLoader->Log();
    if (!Log)
        throw ELogReadError("No log is open");
    WriteSpan(*Log, SpanRows(), FFileName, Output);
}

// FExporting lets one export run at a time. The rows are taken on the window's thread before the
// thread starts, since they come from the plot's state, so later zooms or cursor moves do not
// change what is written.
void TLogViewer::ExportSpan() {
    const auto Log = FLoader->Log();
    if (!Log || FExporting)
        return;
    const QString Output = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Span"), QFileInfo(FFileName).absolutePath(),
        QStringLiteral("Logs (*.csv);;All files (*)"));
    if (Output.isEmpty())
        return;
    // On a thread of its own: a span of hundreds of megabytes must not hold up the window's
    // thread, and with it a run's tick.
    const TRowRange Rows = SpanRows();
    FExporting = true;
    ExportAction->setEnabled(false);
    statusBar()->showMessage(
        QStringLiteral("Writing %1 rows to %2…").arg(Rows.Count()).arg(Shown(Output)));
    // Every exception is caught in the thread, since one leaving a std::jthread would end the
    // program. The outcome is passed back as text, and ExportDone runs on the window's thread
    // through the queued call.
    FExport = std::jthread([this, Log, Rows, Output, Source = FFileName] {
        QString Problem;
        try {
            WriteSpan(*Log, Rows, Source, Output);
        } catch (const Exception& Error) {
            Problem = ErrorText(Error);
        } catch (const std::exception& Error) {
            Problem = QString::fromLocal8Bit(Error.what());
        }
        QMetaObject::invokeMethod(
            this, [this, Problem, Rows, Output] { ExportDone(Problem, Rows, Output); },
            Qt::QueuedConnection);
    });
}

// Export comes back on only if the log has finished loading and did not fail; the success message
// clears after 5000 ms.
void TLogViewer::ExportDone(const QString& Problem, TRowRange Rows, const QString& Output) {
    FExporting = false;
    ExportAction->setEnabled(!FLoading && !FFailed);
    if (!Problem.isEmpty()) {
        statusBar()->clearMessage();
        QMessageBox::warning(this, QStringLiteral("Export Span"), Problem);
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("%1 rows written to %2").arg(Rows.Count()).arg(Shown(Output)), 5000);
}

// Two sizes are offered, the plot's own and twice it, and the choice is told apart by its text.
// The default name is the log's own with .png, beside it. A failed save is raised as EFCreateError
// so that it takes the same warning path as the other errors.
void TLogViewer::SavePicture() {
    try {
        const QStringList Sizes{
            QStringLiteral("%1 x %2 (as on the screen)").arg(Plot->width()).arg(Plot->height()),
            QStringLiteral("%1 x %2 (twice)").arg(2 * Plot->width()).arg(2 * Plot->height())};
        bool Ok = false;
        const QString Size = QInputDialog::getItem(this, QStringLiteral("Save Picture"),
                                                   QStringLiteral("Size:"), Sizes, 0, false, &Ok);
        if (!Ok)
            return;
        const QString Output = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save Picture"),
            QFileInfo(FFileName).absolutePath() + QLatin1Char('/') +
                QFileInfo(FFileName).completeBaseName() + QStringLiteral(".png"),
            QStringLiteral("PNG pictures (*.png)"));
        if (Output.isEmpty())
            return;
        const QImage Picture = Plot->Picture(Size == Sizes[1] ? 2.0 : 1.0);
        if (!Picture.save(Output, "PNG"))
            throw EFCreateError("Cannot write the picture " + Shown(Output).toStdString());
    } catch (const Exception& Error) {
        QMessageBox::warning(this, QStringLiteral("Save Picture"), ErrorText(Error));
    }
}
