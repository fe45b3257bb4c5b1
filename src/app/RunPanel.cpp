#include "app/RunPanel.h"

#include "app/ExitGuard.h"
#include "app/LogCloseDialog.h"
#include "app/ReadoutLabel.h"
#include "run/HangRescue.h"
#include "run/HangWatch.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

TRunPanel::TRunPanel(TLibraryCalls& Calls, TErrorReport& Report, const TRunControls& Controls,
                     QObject* Parent)
    : QObject(Parent), FReport(Report), FControls(Controls) {
    FProgramName =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().toStdString();
    FHangWatch = std::make_unique<THangWatch>(
        Calls, [this](const TLibraryCalls::TInside& Hung) { RescueAfterHang(Hung); });
    FAcquisition = std::make_unique<TAcquisition>(
        Calls, [this](const TErrorInfo& Error) { WriterFailed(Error); });
    FExitGuard = std::make_unique<TExitGuard>(*FAcquisition);
    FCloseWatch = new QTimer(this);
    FCloseWatch->setInterval(CloseWaitMs);
    connect(FCloseWatch, &QTimer::timeout, this, &TRunPanel::WatchLogClosing);
}

TRunPanel::~TRunPanel() {
    // Also when the window is destroyed without being closed: end the run and drain the log
    // (within a bounded time) before any control goes. The writer's thread has ended or been
    // given up on when this returns, so its error sink is not called any more.
    FControls.ReadTime->stop();
    FExitGuard.reset();
    FAcquisition.reset();
    FHangWatch.reset();
}

void TRunPanel::Append(const std::string& Line) {
    FControls.Messages->appendPlainText(QString::fromStdString(Line));
}

void TRunPanel::AppendLines(const std::vector<std::string>& Lines) {
    for (const std::string& Line : Lines)
        Append(Line);
}

void TRunPanel::Start(const TChoices& Choices) {
    Append(StartingLine());
    const TStartOptions Options = Choices();

    // After a crash of the device library, a fresh host serves the new run.
    FAcquisition->Calls().RenewHost();
    // A file that cannot be created raises here, before any device call; the window stays idle.
    FRunReadError = false;
    FLost.reset();
    const TStartResult Result = FAcquisition->Start(Options);
    const std::string& LogFile = FAcquisition->LogFileName();
    if (!LogFile.empty())
        emit LogStarted(QFile::decodeName(LogFile.c_str()));
    if (Result.Failure == TStartFailure::None)
        emit Started();
    if (Result.Failure != TStartFailure::None) {
        if (const std::optional<THostCrash> Lost = FAcquisition->Calls().HostLost()) {
            Append(LibraryLostLine(*Lost, std::nullopt, 0));
            FExitStatus = Worse(FExitStatus, TExitStatus::LibraryLost);
        } else {
            Append(StartFailureLine(Result));
        }
        // The writer has ended: a failure to write the header is known by now.
        ShowWriterErrors(false);
        return;
    }

    FControls.ReadTime->start();
    Append(StartedLine());
    SetRunningState(true);
}

void TRunPanel::Stop() {
    // No tick can come any more, and none is half done: both run on this thread.
    FControls.ReadTime->stop();
    // A library whose host was lost cannot be told to end: the run ends without it.
    FLost = FAcquisition->Calls().HostLost();
    if (FLost) {
        FLastStop = FAcquisition->EndLost();
    } else {
        Append(StoppingLine());
        // The acquisition ends here; the writer goes on alone with what is still queued.
        FLastStop = FAcquisition->Stop();
        // The end call itself may be where the host is lost.
        FLost = FAcquisition->Calls().HostLost();
        if (!FLost)
            AppendLines(EndLines(FLastStop));
    }
    ShowStale(false);
    // A file that takes its backlog at once (the usual case) closes within this handler, as ever;
    // one that does not is waited for with the event loop running, and Start stays locked until
    // it is closed.
    if (FAcquisition->WaitLogClosed(std::chrono::milliseconds(CloseWaitMs))) {
        FinishStop();
        return;
    }
    FControls.StopButton->setEnabled(false);
    FCloseWaited.start();
    FCloseWatch->start();
}

void TRunPanel::StopGuarded() {
    RunGuarded(FReport, [this] { Stop(); });
}

void TRunPanel::WatchLogClosing() {
    RunGuarded(FReport, [this] {
        if (FAcquisition->WaitLogClosed(std::chrono::milliseconds(0))) {
            FinishStop();
            return;
        }
        if (FCloseWaited.elapsed() < CloseDialogMs)
            return;
        if (!FCloseDialog) {
            FCloseDialog = new TLogCloseDialog(FControls.Window, [this] { AbandonLog(); });
            FCloseDialog->show();
        }
        FCloseDialog->SetBacklog(QString::fromStdString(
            BacklogText(FAcquisition->Backlog(), FAcquisition->LogOutcome().FileName)));
    });
}

void TRunPanel::AbandonLog() {
    RunGuarded(FReport, [this] {
        if (!FAcquisition->LogClosing())
            return;
        FAcquisition->AbandonLog();
        FinishStop();
    });
}

void TRunPanel::FinishStop() {
    FCloseWatch->stop();
    // The writer has ended, so whatever went wrong with it is known by now; a window being closed
    // shows it and waits for the user instead.
    if (!FInClose)
        ShowWriterErrors(false);
    if (FCloseDialog) {
        FCloseDialog->deleteLater();
        FCloseDialog = nullptr;
    }
    if (FLost) {
        const TLogOutcome& Outcome = FAcquisition->LogOutcome();
        Append(LibraryLostLine(*FLost, Outcome, FAcquisition->RowsWritten()));
        FExitStatus = Worse(FExitStatus, TExitStatus::LibraryLost);
    } else {
        AppendLines(ClosedLines(FAcquisition->LogOutcome(), FAcquisition->LastReading().Timestamp));
        FExitStatus =
            Worse(FExitStatus, RunStatus(FLastStop, FRunReadError, FAcquisition->LogOutcome()));
    }
    SetRunningState(false);
    emit Stopped(FCloseWhenStopped);
}

void TRunPanel::SetRunningState(bool Running) {
    // The order in which the controls change is part of what the user may see flicker.
    if (Running) {
        FControls.StopButton->setEnabled(true);
        FControls.StartButton->setEnabled(false);
    } else {
        FControls.StartButton->setEnabled(true);
        FControls.StopButton->setEnabled(false);
    }
    emit RunningChanged(Running);
    // The button that was pressed goes grey: keyboard focus moves to the one that ends or starts
    // the next step, never on into the message list.
    (Running ? FControls.StopButton : FControls.StartButton)->setFocus();
}

void TRunPanel::Tick(char DecimalSeparator) {
    TTickResult Result = FAcquisition->Tick(DecimalSeparator);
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
        emit ReadingDue();
    }
    // The rows are queued by now; the chart sees the same scans, with no further device call.
    emit ScansRead(Result.Scans);
    // The library's host is gone: the run ends here, as far as it can without the device.
    if (Result.HostLost)
        Stop();
}

void TRunPanel::ShowStale(bool Stale) {
    // Greyed, as a reading that no longer comes from the device.
    if (FStale == Stale)
        return;
    FStale = Stale;
    TReadout* Readout = FControls.Readout;
    Readout->setProperty("stale", Stale);
    QPalette Palette = Readout->palette();
    const QColor Text = FControls.Window->palette().color(
        Stale ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive})
        Palette.setColor(Group, QPalette::WindowText, Text);
    Readout->setPalette(Palette);
}

void TRunPanel::ShowReading(char DecimalSeparator) {
    const TReading& Reading = FAcquisition->LastReading();
    FControls.TimestampLabel->setText(QString::fromStdString(TimestampText(Reading.Timestamp)));
    FControls.ADCLabel0->setText(
        QString::fromStdString(VoltsText(0, Reading.Volts0, DecimalSeparator)));
    FControls.ADCLabel1->setText(
        QString::fromStdString(VoltsText(1, Reading.Volts1, DecimalSeparator)));
    emit ReadingShown(Reading);
}

void TRunPanel::WatchStopRequests(TWaitHandle Requests) {
    FHangWatch->WatchRequests(Requests);
}

void TRunPanel::RescueAfterHang(const TLibraryCalls::TInside& Hung) {
    // On the watch's thread, the window's held inside the library: it can neither paint nor take
    // a click, so what is said goes to standard error. Every read row is queued already (the
    // window hands each read's rows over at once); the writer gets its time to write them.
    RescueHungRun(*FAcquisition, Hung, {}, [this](const std::string& Line) {
        std::fprintf(stderr, "%s: %s\n", FProgramName.c_str(), Line.c_str());
        std::fflush(stderr);
    });
}

void TRunPanel::EndSession() {
    FHangWatch->StopRequested();
    FUnattended = true;
    if (FAcquisition->Running())
        StopGuarded();
    if (!FAcquisition->LogClosing())
        return;
    if (FAcquisition->WaitLogClosed(SessionEndLimit))
        FinishStop();
    else
        AbandonLog();
}

bool TRunPanel::EndFromOutside() {
    // From here on a library call that does not return ends the program with the log saved.
    FHangWatch->StopRequested();
    if (FCloseWhenStopped && FAcquisition->LogClosing()) {
        // Asked again while the log will not close: give up on it.
        AbandonLog();
        return false;
    }
    FUnattended = true;
    return true;
}

bool TRunPanel::Close() {
    // A window closed during a run must not leave the device acquiring or lose queued rows: the
    // run is stopped, and the window closes once the log is closed.
    FHangWatch->StopRequested();
    FInClose = true;
    if (FAcquisition->Running())
        StopGuarded();
    FInClose = false;
    if (FAcquisition->LogClosing()) {
        FCloseWhenStopped = true;
        return false;
    }
    // The program is about to end: a writer error that has not been shown yet is shown now, and
    // waits for the user, or it would never be seen.
    ShowWriterErrors(true);
    return true;
}

void TRunPanel::WriterFailed(const TErrorInfo& Error) {
    // On the writer's thread: the box belongs to the window's thread, which picks the error up at
    // its next tick, or when the writer it waits for has ended. The hand-over is this one lock,
    // so nothing of the window's is touched from the writer's thread.
    std::lock_guard Lock(FWriterErrorsMutex);
    FWriterErrors.push_back(Error);
}

void TRunPanel::ShowWriterErrors(bool WaitForUser) {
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
