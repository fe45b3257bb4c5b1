#pragma once

// Shown when a stopped run's log file takes more than a moment to accept what is still queued (a
// stalled disk, a hung network share, a FIFO nobody reads): how much is left and for which file,
// and a way to give up on it. The window's event loop keeps running all the while.

#include "app/WrapLabel.h"

#include <QDialog>
#include <functional>

class QPushButton;

class TLogCloseDialog : public QDialog {
    Q_OBJECT

  public:
    // OnAbandon runs when the user gives up on the rest.
    TLogCloseDialog(QWidget* Parent, std::function<void()> OnAbandon);

    void SetBacklog(const QString& Text);

    // Closing the box (Escape, the title bar) is no answer: the file is still being written.
    void reject() override {}

    TWrapLabel* BacklogLabel;
    QPushButton* AbandonButton;

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void FitHeight();
};
