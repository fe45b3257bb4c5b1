#include "app/LogCloseDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TLogCloseDialog::TLogCloseDialog(QWidget* Parent, std::function<void()> OnAbandon)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LogCloseDialog"));
    setWindowTitle(QStringLiteral("Writing the log"));
    // The file's name may be a long path: it wraps at its slashes, and anywhere in a name longer
    // than a line, rather than being cut or shortened, so that the user can tell which file.
    BacklogLabel = new TWrapLabel(QString(), this);
    BacklogLabel->setObjectName(QStringLiteral("BacklogLabel"));
    auto* Explanation = new TWrapLabel(
        QStringLiteral("The file is not taking the data. Abandon drops what is still queued; the "
                       "file keeps the rows written so far."),
        this);
    Explanation->setObjectName(QStringLiteral("ExplanationLabel"));
    auto* Buttons = new QDialogButtonBox(this);
    AbandonButton =
        Buttons->addButton(QStringLiteral("Abandon"), QDialogButtonBox::DestructiveRole);
    AbandonButton->setObjectName(QStringLiteral("AbandonButton"));
    connect(AbandonButton, &QPushButton::clicked, this, std::move(OnAbandon));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(BacklogLabel);
    Layout->addWidget(Explanation);
    Layout->addStretch(1);
    Layout->addWidget(Buttons);
    setMinimumWidth(320);
}

void TLogCloseDialog::SetBacklog(const QString& Text) {
    BacklogLabel->setText(Text);
    FitHeight();
}

void TLogCloseDialog::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    FitHeight();
}

void TLogCloseDialog::FitHeight() {
    // A window does not grow by itself when its text takes more lines (a longer name, a narrower
    // box): it is given the height that its lines need at its width, and no less.
    const int Needed = layout()->totalHeightForWidth(width());
    if (minimumHeight() != Needed)
        setMinimumHeight(Needed);
    if (height() < Needed)
        resize(width(), Needed);
}
