// Starting and stopping a run, the periodic read and the display of the latest reading: the
// window's side of a run. The device and the log file are TAcquisition's business; here are the
// message lines, the control states, the timer and the labels.

#include "DecimalSeparator.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "RunMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

void Append(QPlainTextEdit* Memo, const std::string& Line) {
    Memo->appendPlainText(QString::fromStdString(Line));
}

} // namespace

void TMainForm::CreateRun() {
    FAcquisition = std::make_unique<TAcquisition>(
        FLibrary, [this](const TErrorInfo& Error) { WriterFailed(Error); });
    connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TMainForm::StopButtonClick);
    connect(ReadTime, &QTimer::timeout, this, &TMainForm::ReadTimeTimer);
}

char TMainForm::DecimalSeparator() const {
    return DecimalSeparatorOf(SystemLocale());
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
        Options.LocalTime = LocalTimeNow();
        Options.AD0RangeIndex = AD0RangeRadios->ItemIndex();
        Options.AD1RangeIndex = AD1RangeRadios->ItemIndex();
        Options.DecimalSeparator = DecimalSeparator();

        // A file that cannot be created raises here, before any device call; the window stays idle.
        const TStartResult Started = FAcquisition->Start(Options);
        NoteStart(Started);
        if (Started.Failure != TStartFailure::None) {
            Append(LogMemo, StartFailureLine(Started));
            return;
        }

        ReadTime->start();
        Append(LogMemo, StartedLine());
        StopButton->setEnabled(true);
        StartButton->setEnabled(false);
        AD0RangeRadios->setEnabled(false);
        AD1RangeRadios->setEnabled(false);
        EnableGroup(DeviceGroup, false);
        EnableGroup(LogGroup, false);
    });
}

void TMainForm::StopButtonClick() {
    RunGuarded(FReport, [this] {
        // No tick can come any more, and none is half done: both run on this thread.
        ReadTime->stop();
        Append(LogMemo, StoppingLine());

        // Ends the acquisition, then waits until the log holds everything queued and is closed.
        const TStopResult Stopped = FAcquisition->Stop();
        for (const std::string& Line : EndLines(Stopped))
            Append(LogMemo, Line);
        Append(LogMemo, LoggedLine(FAcquisition->LastReading.Timestamp));

        StartButton->setEnabled(true);
        StopButton->setEnabled(false);
        AD0RangeRadios->setEnabled(true);
        AD1RangeRadios->setEnabled(true);
        EnableGroup(DeviceGroup, true);
        EnableGroup(LogGroup, true);
    });
}

void TMainForm::ReadTimeTimer() {
    RunGuarded(FReport, [this] {
        const TTickResult Ticked = FAcquisition->Tick(DecimalSeparator());
        if (Ticked.Read) {
            // The labels are redrawn once this tick has returned, never inside it.
            QCoreApplication::postEvent(this, new QEvent(WM_SHOWREADINGS));
        }
        // The rows are queued by now; the chart sees the same scans, with no further device call.
        FeedChart(Ticked.Scans);
    });
}

void TMainForm::WMShowReadings() {
    RunGuarded(FReport, [this] {
        const TReading& Reading = FAcquisition->LastReading;
        const char Separator = DecimalSeparator();
        TimestampLabel->setText(QString::fromStdString(TimestampText(Reading.Timestamp)));
        ADCLabel0->setText(QString::fromStdString(VoltsText(0, Reading.Volts0, Separator)));
        ADCLabel1->setText(QString::fromStdString(VoltsText(1, Reading.Volts1, Separator)));
    });
}

bool TMainForm::event(QEvent* Event) {
    if (Event->type() == WM_SHOWREADINGS) {
        WMShowReadings();
        return true;
    }
    return QWidget::event(Event);
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // A window closed during a run must not leave the device acquiring or lose queued rows.
    if (FAcquisition->Running())
        StopButtonClick();
    // The program is about to end: a writer error that has not been shown yet is shown now, and
    // waits for the user, or it would never be seen.
    ShowWriterErrors(true);
    QWidget::closeEvent(Event);
}

TMainForm::~TMainForm() {
    // Also when the window is destroyed without being closed: end the run and drain the log before
    // any control goes. The writer's thread has ended when this returns, so its error sink, which
    // posts to this window, can no longer be called.
    ReadTime->stop();
    FAcquisition.reset();
}

void TMainForm::WriterFailed(const TErrorInfo& Error) {
    // On the writer's thread: the box belongs to the window's thread, which may be busy (waiting
    // for this very writer in a Stop), so the error is handed over and the box comes later.
    {
        std::lock_guard Lock(FWriterErrorsMutex);
        FWriterErrors.push_back(Error);
    }
    QMetaObject::invokeMethod(
        this, [this] { ShowWriterErrors(false); }, Qt::QueuedConnection);
}

void TMainForm::ShowWriterErrors(bool WaitForUser) {
    std::vector<TErrorInfo> Errors;
    {
        std::lock_guard Lock(FWriterErrorsMutex);
        Errors.swap(FWriterErrors);
    }
    for (const TErrorInfo& Error : Errors) {
        // No owner: the window stays usable while the box is open.
        auto* Box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Error.ClassName),
                                    QString::fromUtf8(Error.Message), QMessageBox::Ok);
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
