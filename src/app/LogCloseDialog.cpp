#include "LogCloseDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLogCloseDialog::TLogCloseDialog(QWidget* Parent, std::function<void()> OnAbandon)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LogCloseDialog"));
    setWindowTitle(QStringLiteral("Writing the log"));
    BacklogLabel = new QLabel(this);
    BacklogLabel->setObjectName(QStringLiteral("BacklogLabel"));
    BacklogLabel->setWordWrap(true);
    auto* Explanation = new QLabel(
        QStringLiteral("The file is not taking the data. Abandon drops what is still queued; the "
                       "file keeps the rows written so far."),
        this);
    Explanation->setWordWrap(true);
    auto* Buttons = new QDialogButtonBox(this);
    AbandonButton =
        Buttons->addButton(QStringLiteral("Abandon"), QDialogButtonBox::DestructiveRole);
    AbandonButton->setObjectName(QStringLiteral("AbandonButton"));
    connect(AbandonButton, &QPushButton::clicked, this, std::move(OnAbandon));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(BacklogLabel);
    Layout->addWidget(Explanation);
    Layout->addWidget(Buttons);
    setMinimumWidth(320);
}

void TLogCloseDialog::SetBacklog(const QString& Text) {
    BacklogLabel->setText(Text);
}
