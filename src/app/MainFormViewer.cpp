// The window's ways into the log viewer: Open Log with the recent logs under it, View > Open
// Current Log, a log dropped on the window, a click on the message line "Logged to ...", and the
// logs named on the command line (main.cpp). Each viewer is a window of its own that reads its
// log on its own thread: the window's timer and a run never wait for it.

#include "app/MainForm.h"
#include "app/chart/ChartSettings.h"
#include "app/viewer/LogViewer.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

// The message line that names the end of a run's log: a click on it opens the log.
bool IsLoggedLine(const QString& Line) {
    return Line.startsWith(QLatin1String("Logged "));
}

QStringList DroppedFiles(const QMimeData* Data) {
    QStringList Files;
    if (!Data || !Data->hasUrls())
        return Files;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile() && QFileInfo(Url.toLocalFile()).isFile())
            Files << Url.toLocalFile();
    return Files;
}

} // namespace

void TMainForm::CreateViewerActions(QMenu* Program, QAction* Before, QMenu* View) {
    if (Program) {
        OpenLogAction = new QAction(QStringLiteral("&Open Log…"), this);
        OpenLogAction->setObjectName(QStringLiteral("OpenLogAction"));
        OpenLogAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        OpenLogAction->setStatusTip(QStringLiteral("Look at a log in a viewer window"));
        connect(OpenLogAction, &QAction::triggered, this, &TMainForm::ChooseLog);
        Program->insertAction(Before, OpenLogAction);
        Program->insertSeparator(Before);
        connect(Program, &QMenu::aboutToShow, this, [this, Program] { ListRecentLogs(Program); });
        ListRecentLogs(Program);
        setAcceptDrops(true);
        LogMemo->viewport()->installEventFilter(this);
        LogMemo->viewport()->setMouseTracking(true);
    }
    if (View) {
        OpenCurrentLogAction =
            View->addAction(QStringLiteral("Open Current &Log"), this, &TMainForm::OpenCurrentLog);
        OpenCurrentLogAction->setObjectName(QStringLiteral("OpenCurrentLogAction"));
        OpenCurrentLogAction->setStatusTip(
            QStringLiteral("Look at the current or last log in a viewer window"));
        OpenCurrentLogAction->setEnabled(!FLastLogFile.isEmpty());
    }
}

void TMainForm::ListRecentLogs(QMenu* Program) {
    for (QAction* Action : FRecentActions)
        delete Action;
    FRecentActions.clear();
    // Under Open Log, numbered as the usual recent-files lists are.
    const QList<QAction*> Items = Program->actions();
    const qsizetype OpenAt = Items.indexOf(OpenLogAction);
    QAction* Before = OpenAt + 1 < Items.size() ? Items[OpenAt + 1] : nullptr;
    int Number = 0;
    for (const QString& Path : LoadRecentLogs()) {
        ++Number;
        auto* Action = new QAction(Program);
        Action->setText(
            QStringLiteral("&%1 ").arg(Number) +
            QDir::toNativeSeparators(Path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        Action->setObjectName(QStringLiteral("RecentLog%1").arg(Number));
        connect(Action, &QAction::triggered, this, [this, Path] { OpenLog(Path); });
        Program->insertAction(Before, Action);
        FRecentActions << Action;
    }
}

void TMainForm::ChooseLog() {
    RunGuarded(FReport, [this] {
        const QString Folder =
            FLastLogFile.isEmpty() ? QDir::currentPath() : QFileInfo(FLastLogFile).absolutePath();
        const QString File =
            QFileDialog::getOpenFileName(this, QStringLiteral("Open Log"), Folder,
                                         QStringLiteral("Logs (*.csv);;All files (*)"));
        if (!File.isEmpty())
            OpenLog(File);
    });
}

void TMainForm::OpenLog(const QString& FileName) {
    RunGuarded(FReport, [this, &FileName] {
        TLogViewer* Viewer = TLogViewer::Open(FileName, this);
        Viewer->SetDecimalSeparator(DecimalSeparator());
    });
}

void TMainForm::OpenCurrentLog() {
    if (!FLastLogFile.isEmpty())
        OpenLog(FLastLogFile);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    if (!DroppedFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* Event) {
    const QStringList Files = DroppedFiles(Event->mimeData());
    if (Files.isEmpty())
        return;
    Event->acceptProposedAction();
    for (const QString& File : Files)
        OpenLog(File);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != LogMemo->viewport() || FLastLogFile.isEmpty())
        return QWidget::eventFilter(Watched, Event);
    if (Event->type() != QEvent::MouseMove && Event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(Watched, Event);
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    const QTextCursor At = LogMemo->cursorForPosition(Mouse->position().toPoint());
    const bool OnLine = IsLoggedLine(At.block().text());
    if (Event->type() == QEvent::MouseMove) {
        LogMemo->viewport()->setCursor(OnLine ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (OnLine && Mouse->button() == Qt::LeftButton &&
               !LogMemo->textCursor().hasSelection()) {
        OpenCurrentLog();
    }
    return QWidget::eventFilter(Watched, Event);
}
