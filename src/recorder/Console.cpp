#include "recorder/Console.h"

namespace {

// Characters on the screen, counting each UTF-8 sequence as one.
size_t Width(const std::string& Text) {
    size_t Count = 0;
    for (const char C : Text)
        if ((static_cast<unsigned char>(C) & 0xC0) != 0x80)
            ++Count;
    return Count;
}

// Text cut to at most Columns characters, never inside a UTF-8 sequence.
std::string Cut(const std::string& Text, size_t Columns) {
    size_t Count = 0;
    for (size_t At = 0; At < Text.size(); ++At) {
        if ((static_cast<unsigned char>(Text[At]) & 0xC0) == 0x80)
            continue;
        if (Count++ == Columns)
            return Text.substr(0, At);
    }
    return Text;
}

} // namespace

TConsole::TConsole(int Fd, bool ShowProgress, bool Terminal)
    : FFd(Fd), FShowProgress(ShowProgress), FTerminal(Terminal) {}

TConsole::~TConsole() {
    if (FDrawnWidth > 0)
        WriteAll(FFd, "\n");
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
    Draw();
}

void TConsole::ClearProgress() {
    if (FDrawnWidth > 0)
        WriteAll(FFd, "\r" + std::string(FDrawnWidth, ' ') + "\r");
    FDrawnWidth = 0;
    FProgress.clear();
}

size_t TConsole::ProgressColumns() const {
    // A line as wide as the terminal wraps at once on some (a Windows console), and \r then
    // returns to its last part only.
    const int Columns = FTerminal ? TerminalColumns(FFd) : 0;
    return Columns > 1 ? size_t(Columns - 1) : 0;
}

void TConsole::Draw() {
    std::string Text = FProgress;
    // What still does not fit is cut rather than wrapped.
    if (const size_t Columns = ProgressColumns(); Columns > 0)
        Text = Cut(Text, Columns);
    const size_t Drawn = Width(Text);
    // Spaces wipe what a longer line before left; no terminal codes, so a file gets plain text.
    const size_t Padding = FDrawnWidth > Drawn ? FDrawnWidth - Drawn : 0;
    WriteAll(FFd, "\r" + Text + std::string(Padding, ' '));
    FDrawnWidth = Drawn;
}
