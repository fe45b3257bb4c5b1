#pragma once

// The application's error report: every event handler of the window catches whatever escapes its
// body and hands it here, so no exception ever travels through Qt. The report shows a modal box
// (OK button, critical icon) titled with the application title.
//
// The box never nests. Its modal loop keeps the window's timers running, so an error that repeats
// on every tick would otherwise stack box upon box without end. While a box is open, further
// reports are counted instead, and when the box closes one more box says how many errors came in
// the meantime and shows the last of them. Used on the window's thread only.

#include "core/Exceptions.h"

#include <QString>
#include <functional>
#include <string>
#include <utility>

class TErrorReport {
  public:
    // Shows one box and returns when the user has closed it.
    using TPresenter = std::function<void(const QString& Caption, const QString& Text)>;

    // Without a presenter the report shows a QMessageBox.
    explicit TErrorReport(TPresenter Presenter = {});

    void Report(const TErrorInfo& Error) noexcept;
    // Call inside a catch block only.
    void ReportCurrentException() noexcept { Report(DescribeCurrentException()); }

    // The box text for a message: a "." is appended when the message is not empty and its last
    // byte is above "." (a letter, a digit, a slash...).
    static QString MessageText(const std::string& Message);
    // The title of a program that sets none: its file name without the directory, cut at the
    // first ".", every character after the first in lower case.
    static QString ApplicationTitle(const QString& ProgramFile);

  private:
    void Present(const QString& Text) noexcept;

    TPresenter FPresenter;
    bool FShowing = false;
    unsigned FMissed = 0;
    std::string FLastMissed;
};

// Runs one event handler's body and reports whatever escapes it.
template <class TBody> void RunGuarded(TErrorReport& Report, TBody&& Body) noexcept {
    try {
        std::forward<TBody>(Body)();
    } catch (...) {
        Report.ReportCurrentException();
    }
}
