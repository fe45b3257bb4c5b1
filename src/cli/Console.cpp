#include "cli/Console.h"

TConsole::TConsole(int Fd, bool ShowProgress, bool Terminal)
    : FFd(Fd), FShowProgress(ShowProgress), FTerminal(Terminal),
      FLine([Fd](std::string_view Text) { WriteAll(Fd, Text); }) {}

TConsole::~TConsole() {
    FLine.Leave();
}

void TConsole::Line(const std::string& Text) {
    const std::string Shown = FProgress;
    ClearProgress();
    WriteAll(FFd, Text + "\n");
    if (!Shown.empty())
        Progress(Shown);
}

void TConsole::Progress(const std::string& Text) {
    if (!FShowProgress)
        return;
    FProgress = Text;
    FLine.Draw(FProgress, ProgressColumns());
}

void TConsole::ClearProgress() {
    FLine.Wipe();
    FProgress.clear();
}

size_t TConsole::ProgressColumns() const {
    // A line as wide as the terminal wraps at once on some (a Windows console), and \r then
    // returns to its last part only.
    const int Columns = FTerminal ? TerminalColumns(FFd) : 0;
    return Columns > 1 ? size_t(Columns - 1) : 0;
}
