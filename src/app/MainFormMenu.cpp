// The menu bar above the controls: Questrovia (Open Log, the recent logs, Open Log Folder, Quit),
// View (Chart, Open Current Log), Help (About). Its mnemonics Q, V and H, and C for the chart, stay
// clear of the window's own: Alt+A, Alt+O, Alt+F and Alt+R belong to Start, Stop, the log group and
// the range groups.

#include "app/MainForm.h"
#include "core/Version.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

void TMainForm::CreateMenu() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    // In the window, as the design's client area expects, not in a desktop-wide menu.
    MenuBar->setNativeMenuBar(false);

    QMenu* Program = MenuBar->addMenu(QStringLiteral("&Questrovia"));
    Program->setObjectName(QStringLiteral("QuestroviaMenu"));
    QAction* Open =
        Program->addAction(QStringLiteral("Open Log &Folder"), this, &TMainForm::OpenLogFolder);
    Open->setObjectName(QStringLiteral("OpenLogFolderAction"));
    Open->setStatusTip(QStringLiteral("Show the folder of the current or last log file"));
    Open->setEnabled(false); // until a run made a log
    CreateViewerActions(Program, Open, nullptr);
    Program->addSeparator();
    QAction* Quit = Program->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    Quit->setObjectName(QStringLiteral("QuitAction"));
    Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* View = MenuBar->addMenu(QStringLiteral("&View"));
    View->setObjectName(QStringLiteral("ViewMenu"));
    ChartAction = View->addAction(QStringLiteral("&Chart"));
    ChartAction->setObjectName(QStringLiteral("ChartAction"));
    ChartAction->setCheckable(true);
    ChartAction->setShortcut(QKeySequence(Qt::Key_F2));
    CreateViewerActions(nullptr, nullptr, View);

    QMenu* Help = MenuBar->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* About = Help->addAction(QStringLiteral("&About"), this, &TMainForm::ShowAbout);
    About->setObjectName(QStringLiteral("AboutAction"));

    // The shortcuts work wherever the focus is in the window, menus closed.
    addActions({Quit, ChartAction, OpenLogAction});
}

void TMainForm::OpenLogFolder() {
    RunGuarded(FReport, [this] {
        if (FLastLogFile.isEmpty())
            return;
        const QString Folder = QFileInfo(FLastLogFile).absolutePath();
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)))
            throw EFOpenError("Cannot open the folder " +
                              QDir::toNativeSeparators(Folder).toStdString() +
                              " in the file manager");
    });
}

void TMainForm::ShowAbout() {
    RunGuarded(FReport, [this] {
        const QString Library = DeviceLibrarySource.empty()
                                    ? QStringLiteral("unknown")
                                    : QString::fromStdString(DeviceLibrarySource);
        const QString Text =
            QStringLiteral("Questrovia %1\n\n"
                           "A data logger for two-channel acquisition devices.\n\n"
                           "Device library: %2\n"
                           "Qt %3\n"
                           "Licence: MIT")
                .arg(QStringLiteral(QUESTROVIA_VERSION), Library, QString::fromLatin1(qVersion()));
        // Window-modal and not waited for: the run and the timer go on while it is open.
        auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Questrovia"),
                                    Text, QMessageBox::Ok, this);
        Box->setObjectName(QStringLiteral("AboutBox"));
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->open();
    });
}
