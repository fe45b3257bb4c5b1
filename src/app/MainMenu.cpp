/*
 * Builds the window's menu bar and turns every way of asking for a log into the OpenLogAsked
 * signal; only OpenViewer opens a viewer itself. The constructor must add Open Log Folder before
 * CreateViewerActions, which inserts Open Log above it, and must build both menus before the
 * shortcuts are handed to the window. NoteLog records the current log, which enables Open Log
 * Folder and Open Current Log, gives the file dialog its start folder, and lets the message line
 * act as a link. The recent logs are rebuilt each time the first menu is about to show.
 */
#include "app/MainMenu.h"

#include "app/ErrorReport.h"
#include "app/settings/RecentLogs.h"
#include "app/viewer/LogViewer.h"
#include "core/Version.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QUrl>

namespace {

// The message line that names the end of a run's log: a click on it opens the log.
bool IsLoggedLine(const QString& Line) {
    return Line.startsWith(QLatin1String("Logged "));
}

} // namespace

TMainMenu::TMainMenu(QWidget* Window, QPlainTextEdit* Messages, TErrorReport& Report,
                     QObject* Parent)
    : QObject(Parent), FWindow(Window), FMessages(Messages), FReport(Report) {
    FBar = new QMenuBar(Window);
    FBar->setObjectName(QStringLiteral("MenuBar"));
    // In the window, as the design's client area expects, not in a desktop-wide menu.
    FBar->setNativeMenuBar(false);

    QMenu* Program = FBar->addMenu(QStringLiteral("&Questrovia"));
    Program->setObjectName(QStringLiteral("QuestroviaMenu"));
    FOpenLogFolderAction =
        Program->addAction(QStringLiteral("Open Log &Folder"), this, &TMainMenu::OpenLogFolder);
    FOpenLogFolderAction->setObjectName(QStringLiteral("OpenLogFolderAction"));
    FOpenLogFolderAction->setStatusTip(
        QStringLiteral("Show the folder of the current or last log file"));
    FOpenLogFolderAction->setEnabled(false); // until a run made a log
    // Open Log and a separator go above Open Log Folder, so the recent logs fill the space between
    // Open Log and that separator.
    CreateViewerActions(Program, FOpenLogFolderAction, nullptr);
    Program->addSeparator();
    QAction* Quit = Program->addAction(QStringLiteral("&Quit"), Window, &QWidget::close);
    Quit->setObjectName(QStringLiteral("QuitAction"));
    Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* View = FBar->addMenu(QStringLiteral("&View"));
    View->setObjectName(QStringLiteral("ViewMenu"));
    FChartAction = View->addAction(QStringLiteral("&Chart"));
    FChartAction->setObjectName(QStringLiteral("ChartAction"));
    FChartAction->setCheckable(true);
    FChartAction->setShortcut(QKeySequence(Qt::Key_F2));
    connect(FChartAction, &QAction::toggled, this, &TMainMenu::ChartChosen);
    CreateViewerActions(nullptr, nullptr, View);

    QMenu* Help = FBar->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* About = Help->addAction(QStringLiteral("&About"), this, &TMainMenu::ShowAbout);
    About->setObjectName(QStringLiteral("AboutAction"));

    // The shortcuts work wherever the focus is in the window, menus closed.
    Window->addActions({Quit, FChartAction, FOpenLogAction});
}

void TMainMenu::CreateViewerActions(QMenu* Program, QAction* Before, QMenu* View) {
    if (Program) {
        // Parented to the window rather than the menu, so its shortcut still works once the window
        // takes it in addActions.
        FOpenLogAction = new QAction(QStringLiteral("&Open Log…"), FWindow);
        FOpenLogAction->setObjectName(QStringLiteral("OpenLogAction"));
        FOpenLogAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        FOpenLogAction->setStatusTip(QStringLiteral("Look at a log in a viewer window"));
        connect(FOpenLogAction, &QAction::triggered, this, &TMainMenu::ChooseLog);
        Program->insertAction(Before, FOpenLogAction);
        Program->insertSeparator(Before);
        // Rebuilt on each opening, so logs added to the recent list since the last opening show
        // up.
        connect(Program, &QMenu::aboutToShow, this, [this, Program] { ListRecentLogs(Program); });
        ListRecentLogs(Program);
        FMessages->viewport()->installEventFilter(this);
        // Without tracking, the viewport gets MouseMove only while a button is held, and the hand
        // cursor would never show on hover.
        FMessages->viewport()->setMouseTracking(true);
    }
    if (View) {
        FOpenCurrentLogAction =
            View->addAction(QStringLiteral("Open Current &Log"), this, &TMainMenu::OpenCurrentLog);
        FOpenCurrentLogAction->setObjectName(QStringLiteral("OpenCurrentLogAction"));
        FOpenCurrentLogAction->setStatusTip(
            QStringLiteral("Look at the current or last log in a viewer window"));
        // Always false at construction, because no log has been noted yet.
        FOpenCurrentLogAction->setEnabled(!FLastLogFile.isEmpty());
    }
}

void TMainMenu::CheckChart(bool Shown) {
    if (FChartAction->isChecked() != Shown)
        FChartAction->setChecked(Shown);
}

void TMainMenu::NoteLog(const QString& FileName) {
    // Stored as an absolute path, so the folder and the dialog's start folder do not change with
    // the current directory.
    FLastLogFile = QFileInfo(FileName).absoluteFilePath();
    FOpenLogFolderAction->setEnabled(true);
    FOpenCurrentLogAction->setEnabled(true);
}

void TMainMenu::ListRecentLogs(QMenu* Program) {
    for (QAction* Action : FRecentActions)
        delete Action;
    FRecentActions.clear();
    // Under Open Log, numbered as the usual recent-files lists are.
    const QList<QAction*> Items = Program->actions();
    const qsizetype OpenAt = Items.indexOf(FOpenLogAction);
    // With Open Log, separator, Open Log Folder, the anchor is the separator, and inserting each
    // entry before it keeps them in order 1, 2, 3.
    QAction* Before = OpenAt + 1 < Items.size() ? Items[OpenAt + 1] : nullptr;
    int Number = 0;
    for (const QString& Path : TRecentLogs().Paths()) {
        ++Number;
        auto* Action = new QAction(Program);
        Action->setText(
            QStringLiteral("&%1 ").arg(Number) +
            QDir::toNativeSeparators(Path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        Action->setObjectName(QStringLiteral("RecentLog%1").arg(Number));
        // Path is captured by value, so each entry keeps its own path after the loop.
        connect(Action, &QAction::triggered, this, [this, Path] { emit OpenLogAsked(Path); });
        Program->insertAction(Before, Action);
        FRecentActions << Action;
    }
}

void TMainMenu::ChooseLog() {
    RunGuarded(FReport, [this] {
        const QString Folder =
            FLastLogFile.isEmpty() ? QDir::currentPath() : QFileInfo(FLastLogFile).absolutePath();
        const QString File =
            QFileDialog::getOpenFileName(FWindow, QStringLiteral("Open Log"), Folder,
                                         QStringLiteral("Logs (*.csv);;All files (*)"));
        // A cancelled dialog returns an empty name, and then nothing is asked for.
        if (!File.isEmpty())
            emit OpenLogAsked(File);
    });
}

TLogViewer* TMainMenu::OpenViewer(const QString& FileName) {
    // The viewer is parented to the window, not to the menu object.
    return TLogViewer::Open(FileName, FWindow);
}

void TMainMenu::OpenCurrentLog() {
    if (!FLastLogFile.isEmpty())
        emit OpenLogAsked(FLastLogFile);
}

void TMainMenu::OpenLogFolder() {
    RunGuarded(FReport, [this] {
        // Before any run has made a log there is no folder to show, and nothing happens.
        if (FLastLogFile.isEmpty())
            return;
        const QString Folder = QFileInfo(FLastLogFile).absolutePath();
        // If openUrl reports failure, the exception carries the folder's native path to the
        // report.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)))
            throw EFOpenError("Cannot open the folder " +
                              QDir::toNativeSeparators(Folder).toStdString() +
                              " in the file manager");
    });
}

void TMainMenu::ShowAbout() {
    RunGuarded(FReport, [this] {
        // Shows "unknown" until SetDeviceLibrarySource gives a source.
        const QString Library = FDeviceLibrarySource.empty()
                                    ? QStringLiteral("unknown")
                                    : QString::fromStdString(FDeviceLibrarySource);
        const QString Text =
            QStringLiteral("Questrovia %1\n\n"
                           "A data logger for two-channel acquisition devices.\n\n"
                           "Device library: %2\n"
                           "Qt %3\n"
                           "Licence: MIT")
                .arg(QStringLiteral(QUESTROVIA_VERSION), Library, QString::fromLatin1(qVersion()));
        // Window-modal and not waited for: the run and the timer go on while it is open.
        auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Questrovia"),
                                    Text, QMessageBox::Ok, FWindow);
        Box->setObjectName(QStringLiteral("AboutBox"));
        // No pointer to the box is kept, so it deletes itself when it closes.
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->open();
    });
}

QStringList TMainMenu::DroppedFiles(const QMimeData* Data) {
    QStringList Files;
    if (!Data || !Data->hasUrls())
        return Files;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile() && QFileInfo(Url.toLocalFile()).isFile())
            Files << Url.toLocalFile();
    return Files;
}

bool TMainMenu::eventFilter(QObject* Watched, QEvent* Event) {
    // The line works as a link only once NoteLog has given a log to open.
    if (Watched != FMessages->viewport() || FLastLogFile.isEmpty())
        return QObject::eventFilter(Watched, Event);
    if (Event->type() != QEvent::MouseMove && Event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(Watched, Event);
    // Only MouseMove and MouseButtonRelease pass the check above, so the cast sees only mouse
    // events.
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    const QTextCursor At = FMessages->cursorForPosition(Mouse->position().toPoint());
    // The whole text block under the pointer must start with "Logged ", so a click anywhere on
    // that line counts.
    const bool OnLine = IsLoggedLine(At.block().text());
    if (Event->type() == QEvent::MouseMove) {
        FMessages->viewport()->setCursor(OnLine ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (OnLine && Mouse->button() == Qt::LeftButton &&
               !FMessages->textCursor().hasSelection()) {
        OpenCurrentLog();
    }
    // Each event is still passed on, so the text edit keeps its own selection and cursor handling.
    return QObject::eventFilter(Watched, Event);
}
