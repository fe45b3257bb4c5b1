#pragma once

// A program's standard error: message lines, and the one progress line redrawn in place under
// them (questrovia-record's). A line always ends up whole on a line of its own; the progress line,
// when shown, is wiped before a message and drawn again after it. Failed writes (a closed terminal)
// are ignored: the program goes on whatever becomes of its messages.

#include "cli/ProgressLine.h"
#include "platform/Terminal.h"

#include <string>

class TConsole {
  public:
    // Terminal: Fd is a terminal, whose width the progress line is cut to.
    TConsole(int Fd, bool ShowProgress, bool Terminal);
    // Leaves a progress line on the screen as it is, on a line of its own.
    ~TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // One message line (UTF-8, no line end).
    void Line(const std::string& Text);
    // Draws the progress line anew; nothing when progress is not shown.
    void Progress(const std::string& Text);
    // Wipes the progress line; it comes back with the next Progress.
    void ClearProgress();
    bool ShowsProgress() const { return FShowProgress; }
    // How many characters a progress line may have to stay whole on one line of the terminal
    // (its width less one); 0 when there is no limit (not a terminal, or one of unknown width).
    size_t ProgressColumns() const;

  private:
    int FFd;
    bool FShowProgress;
    bool FTerminal;
    std::string FProgress; // the text drawn, empty when none is on the screen
    TProgressLine FLine;
};
