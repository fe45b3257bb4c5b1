#include "app/ErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

void ShowMessageBox(const QString& Caption, const QString& Text) {
    // Owned by the application rather than the window, as the report of a program that has no
    // other place to show an error.
    QMessageBox Box(QMessageBox::Critical, Caption, Text, QMessageBox::Ok);
    Box.exec();
}

QString MissedText(unsigned Count, const std::string& LastMessage) {
    const QString Head =
        Count == 1 ? QStringLiteral("1 more error occurred while the previous message was shown:")
                   : QStringLiteral("%1 more errors occurred while the previous message was "
                                    "shown. The last one:")
                         .arg(Count);
    return Head + QStringLiteral("\n\n") + TErrorReport::MessageText(LastMessage);
}

} // namespace

TErrorReport::TErrorReport(TPresenter Presenter)
    : FPresenter(Presenter ? std::move(Presenter) : TPresenter(ShowMessageBox)) {}

QString TErrorReport::MessageText(const std::string& Message) {
    // Messages are the core's byte strings; file names in them are UTF-8 on this platform.
    QString Text = QString::fromUtf8(Message.data(), static_cast<qsizetype>(Message.size()));
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        Text += QLatin1Char('.');
    return Text;
}

QString TErrorReport::ApplicationTitle(const QString& ProgramFile) {
    QString Name = QFileInfo(ProgramFile).fileName();
    const qsizetype Dot = Name.indexOf(QLatin1Char('.'));
    if (Dot >= 0)
        Name.truncate(Dot);
    if (Name.size() > 1)
        Name = Name.left(1) + Name.mid(1).toLower();
    return Name;
}

void TErrorReport::Report(const TErrorInfo& Error) noexcept {
    try {
        if (FShowing) {
            ++FMissed;
            FLastMissed = Error.Message;
            return;
        }
        Present(MessageText(Error.Message));
        // Errors that came while a box was open get one box per round, never one each.
        while (FMissed > 0) {
            const QString Text = MissedText(FMissed, FLastMissed);
            FMissed = 0;
            FLastMissed.clear();
            Present(Text);
        }
    } catch (...) {
        // Out of memory while composing the box: nothing is left that could tell the user.
    }
}

void TErrorReport::Present(const QString& Text) noexcept {
    FShowing = true;
    try {
        const QString Caption = ApplicationTitle(QCoreApplication::applicationFilePath());
        FPresenter(Caption, Text);
    } catch (...) {
    }
    FShowing = false;
}
