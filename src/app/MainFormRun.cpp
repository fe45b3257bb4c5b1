// Starting and stopping a run, the periodic read and the display of the latest reading: the
// window's side of a run. The device and the log file are TAcquisition's business, and the texts
// of every line come from the run layer; here are the control states, the timer, the labels and
// the wait for a log file that is slow to close.

#include "app/ExitGuard.h"
#include "app/LogCloseDialog.h"
#include "app/MainForm.h"
#include "app/RadioGroup.h"
#include "decimalseparator/DecimalSeparator.h"
#include "run/ExitStatus.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// How long a program whose library call hangs gives its log to close before it gives up on it.
constexpr std::chrono::seconds RescueLogLimit{5};

void Append(QPlainTextEdit* Memo, const std::string& Line) {
    Memo->appendPlainText(QString::fromStdString(Line));
}

} // namespace

void TMainForm::CreateRun() {
    FProgramName =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().toStdString();
    FHangWatch = std::make_unique<THangWatch>(
        FCalls, [this](const TLibraryCalls::TInside& Hung) { RescueAfterHang(Hung); });
    FAcquisition = std::make_unique<TAcquisition>(
        FCalls, [this](const TErrorInfo& Error) { WriterFailed(Error); });
    FExitGuard = std::make_unique<TExitGuard>(*FAcquisition);
    FCloseWatch = new QTimer(this);
    FCloseWatch->setInterval(CloseWaitMs);
    connect(FCloseWatch, &QTimer::timeout, this, &TMainForm::WatchLogClosing);
    connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TMainForm::StopButtonClick);
    connect(ReadTime, &QTimer::timeout, this, &TMainForm::ReadTimeTimer);
}

char TMainForm::DecimalSeparator() const {
    return SystemLocale ? DecimalSeparatorOf(SystemLocale()) : UserDecimalSeparator();
}

void TMainForm::AppendLines(const std::vector<std::string>& Lines) {
    for (const std::string& Line : Lines)
        Append(LogMemo, Line);
}

void TMainForm::StartButtonClick() {
    RunGuarded(FReport, [this] {
        Append(LogMemo, StartingLine());

        TStartOptions Options;
        Options.DeviceIndex = DeviceIndex;
        Options.Naming = TimestampRadio->isChecked()   ? TLogNaming::Timestamped
                         : GivenNameRadio->isChecked() ? TLogNaming::GivenName
                                                       : TLogNaming::None;
        Options.GivenName = QFile::encodeName(GivenNameEdit->text()).toStdString();
        Options.LocalTime = LocalTime();
        Options.AD0RangeIndex = AD0RangeRadios->ItemIndex();
        Options.AD1RangeIndex = AD1RangeRadios->ItemIndex();
        Options.DecimalSeparator = DecimalSeparator();

        // A file that cannot be created raises here, before any device call; the window stays idle.
        FRunReadError = false;
        const TStartResult Started = FAcquisition->Start(Options);
        NoteStart(Started);
        if (Started.Failure != TStartFailure::None) {
            Append(LogMemo, StartFailureLine(Started));
            // The writer has ended: a failure to write the header is known by now.
            ShowWriterErrors(false);
            return;
        }

        ReadTime->start();
        Append(LogMemo, StartedLine());
        SetRunningState(true);
    });
}

void TMainForm::StopButtonClick() {
    RunGuarded(FReport, [this] {
        // No tick can come any more, and none is half done: both run on this thread.
        ReadTime->stop();
        Append(LogMemo, StoppingLine());

        // The acquisition ends here; the writer goes on alone with what is still queued.
        FLastStop = FAcquisition->Stop();
        AppendLines(EndLines(FLastStop));
        ShowStale(false);
        // A file that takes its backlog at once (the usual case) closes within this handler, as
        // ever; one that does not is waited for with the event loop running, and Start stays
        // locked until it is closed.
        if (FAcquisition->WaitLogClosed(std::chrono::milliseconds(CloseWaitMs))) {
            FinishStop();
            return;
        }
        StopButton->setEnabled(false);
        FCloseWaited.start();
        FCloseWatch->start();
    });
}

void TMainForm::WatchLogClosing() {
    RunGuarded(FReport, [this] {
        if (FAcquisition->WaitLogClosed(std::chrono::milliseconds(0))) {
            FinishStop();
            return;
        }
        if (FCloseWaited.elapsed() < CloseDialogMs)
            return;
        if (!FCloseDialog) {
            FCloseDialog = new TLogCloseDialog(this, [this] { AbandonLog(); });
            FCloseDialog->show();
        }
        FCloseDialog->SetBacklog(QString::fromStdString(
            BacklogText(FAcquisition->Backlog(), FAcquisition->LogOutcome().FileName)));
    });
}

void TMainForm::AbandonLog() {
    RunGuarded(FReport, [this] {
        if (!FAcquisition->LogClosing())
            return;
        FAcquisition->AbandonLog();
        FinishStop();
    });
}

void TMainForm::FinishStop() {
    FCloseWatch->stop();
    // The writer has ended, so whatever went wrong with it is known by now; a window being closed
    // shows it and waits for the user instead.
    if (!FInCloseEvent)
        ShowWriterErrors(false);
    if (FCloseDialog) {
        FCloseDialog->deleteLater();
        FCloseDialog = nullptr;
    }
    AppendLines(ClosedLines(FAcquisition->LogOutcome(), FAcquisition->LastReading.Timestamp));
    FExitStatus =
        Worse(FExitStatus, RunStatus(FLastStop, FRunReadError, FAcquisition->LogOutcome()));
    SetRunningState(false);
    if (FCloseWhenStopped)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::SetRunningState(bool Running) {
    // The order in which the controls change is part of what the user may see flicker.
    if (Running) {
        StopButton->setEnabled(true);
        StartButton->setEnabled(false);
    } else {
        StartButton->setEnabled(true);
        StopButton->setEnabled(false);
    }
    AD0RangeRadios->setEnabled(!Running);
    AD1RangeRadios->setEnabled(!Running);
    EnableGroup(DeviceGroup, !Running);
    EnableGroup(LogGroup, !Running);
    // The button that was pressed goes grey: keyboard focus moves to the one that ends or starts
    // the next step, never on into the message list.
    (Running ? StopButton : StartButton)->setFocus();
}

void TMainForm::ReadTimeTimer() {
    RunGuarded(FReport, [this] {
        TTickResult Result = FAcquisition->Tick(DecimalSeparator());
        ShowWriterErrors(false);
        AppendLines(Result.Lines);
        ShowStale(FAcquisition->Silent());
        if (Result.Error) {
            FRunReadError = true;
            // Reported after this tick, so the box's own event loop never holds the timer up.
            QTimer::singleShot(0, this, [this, Error = *Result.Error] { FReport.Report(Error); });
        }
        if (Result.Read) {
            // The labels are redrawn once this tick has returned, never inside it.
            QCoreApplication::postEvent(this, new QEvent(WM_SHOWREADINGS));
        }
        // The rows are queued by now; the chart sees the same scans, with no further device call.
        FeedChart(Result.Scans);
    });
}

void TMainForm::ShowStale(bool Stale) {
    // Greyed, as a reading that no longer comes from the device.
    if (FStale == Stale)
        return;
    FStale = Stale;
    Readout->setProperty("stale", Stale);
    QPalette Palette = Readout->palette();
    const QColor Text =
        palette().color(Stale ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive})
        Palette.setColor(Group, QPalette::WindowText, Text);
    Readout->setPalette(Palette);
}

void TMainForm::WMShowReadings() {
    RunGuarded(FReport, [this] {
        const TReading& Reading = FAcquisition->LastReading;
        const char Separator = DecimalSeparator();
        TimestampLabel->setText(QString::fromStdString(TimestampText(Reading.Timestamp)));
        ADCLabel0->setText(QString::fromStdString(VoltsText(0, Reading.Volts0, Separator)));
        ADCLabel1->setText(QString::fromStdString(VoltsText(1, Reading.Volts1, Separator)));
        ShowReadingInChart(Reading);
    });
}

bool TMainForm::event(QEvent* Event) {
    if (Event->type() == WM_SHOWREADINGS) {
        WMShowReadings();
        return true;
    }
    return QWidget::event(Event);
}

void TMainForm::WatchStopRequests(TWaitHandle Requests) {
    FHangWatch->WatchRequests(Requests);
}

void TMainForm::RescueAfterHang(const TLibraryCalls::TInside& Hung) {
    // On the watch's thread, the window's held inside the library: it can neither paint nor take
    // a click, so what is said goes to standard error. Every read row is queued already (the
    // window hands each read's rows over at once); the writer gets its time to write them.
    using namespace std::chrono;
    const auto Ago = steady_clock::now() - Hung.Since;
    const std::tm CalledAt =
        LocalTimeAt(system_clock::now() - duration_cast<system_clock::duration>(Ago));
    const bool Logged = FAcquisition->LogThread != nullptr || FAcquisition->LogClosing();
    FAcquisition->CloseLogWithoutDevice(RescueLogLimit);
    const std::string Line =
        HungCallLine(Hung.Function, CalledAt, duration<double>(Ago).count(),
                     Logged ? std::optional(FAcquisition->LogOutcome()) : std::nullopt,
                     FAcquisition->RowsWritten());
    std::fprintf(stderr, "%s: %s\n", FProgramName.c_str(), Line.c_str());
    std::fflush(stderr);
    std::_Exit(static_cast<int>(TExitStatus::LibraryHung));
}

void TMainForm::EndSession() {
    RunGuarded(FReport, [this] {
        FHangWatch->StopRequested();
        FUnattended = true;
        if (FAcquisition->Running())
            StopButtonClick();
        if (!FAcquisition->LogClosing())
            return;
        if (FAcquisition->WaitLogClosed(SessionEndLimit))
            FinishStop();
        else
            AbandonLog();
    });
}

void TMainForm::CloseFromOutside() {
    // From here on a library call that does not return ends the program with the log saved.
    FHangWatch->StopRequested();
    if (FCloseWhenStopped && FAcquisition->LogClosing()) {
        // Asked again while the log will not close: give up on it.
        AbandonLog();
        return;
    }
    FUnattended = true;
    close();
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // A window closed during a run must not leave the device acquiring or lose queued rows: the
    // run is stopped, and the window closes once the log is closed.
    FHangWatch->StopRequested();
    FInCloseEvent = true;
    if (FAcquisition->Running())
        StopButtonClick();
    FInCloseEvent = false;
    if (FAcquisition->LogClosing()) {
        FCloseWhenStopped = true;
        Event->ignore();
        return;
    }
    // The program is about to end: a writer error that has not been shown yet is shown now, and
    // waits for the user, or it would never be seen.
    ShowWriterErrors(true);
    QWidget::closeEvent(Event);
    // Closing the window ends the program (Quit, or from outside), even with a writer's box
    // still open beside it: the box said its piece, and the message list had the line too.
    QCoreApplication::quit();
}

TMainForm::~TMainForm() {
    // Also when the window is destroyed without being closed: end the run and drain the log
    // (within a bounded time) before any control goes. The writer's thread has ended or been
    // given up on when this returns, so its error sink, which posts to this window, is not
    // called any more.
    ReadTime->stop();
    FExitGuard.reset();
    FAcquisition.reset();
    FHangWatch.reset();
}

void TMainForm::WriterFailed(const TErrorInfo& Error) {
    // On the writer's thread: the box belongs to the window's thread, which picks the error up at
    // its next tick, or when the writer it waits for has ended. The hand-over is this one lock,
    // so nothing of the window's is touched from the writer's thread.
    std::lock_guard Lock(FWriterErrorsMutex);
    FWriterErrors.push_back(Error);
}

void TMainForm::ShowWriterErrors(bool WaitForUser) {
    std::vector<TErrorInfo> Errors;
    {
        std::lock_guard Lock(FWriterErrorsMutex);
        Errors.swap(FWriterErrors);
    }
    for (const TErrorInfo& Error : Errors) {
        if (FUnattended) {
            // Nobody is there to close a box; the message list has the line as well.
            std::fprintf(stderr, "%s: %s\n", Error.ClassName.c_str(), Error.Message.c_str());
            continue;
        }
        // No owner: the window stays usable while the box is open.
        auto* Box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Error.ClassName),
                                    QString::fromUtf8(Error.Message), QMessageBox::Ok);
        Box->setInformativeText(
            QString::fromStdString(LogFailureDetail(Error, FAcquisition->LogFileName())));
        Box->setObjectName(QStringLiteral("WriterErrorBox"));
        Box->setAttribute(Qt::WA_DeleteOnClose);
        if (WaitForUser) {
            Box->exec();
        } else {
            Box->setWindowModality(Qt::NonModal);
            Box->show();
        }
    }
}
