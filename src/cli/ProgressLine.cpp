/*
 * Draws a progress line in place through a write callback. It remembers the width last drawn, so
 * the next draw can pad over it and Wipe or Leave know whether anything is on the screen.
 */
#include "cli/ProgressLine.h"

namespace {

bool Continues(char C) {
    return (static_cast<unsigned char>(C) & 0xC0) == 0x80;
}

// Text cut to at most Columns characters, never inside a UTF-8 sequence.
std::string Cut(const std::string& Text, size_t Columns) {
    size_t Count = 0;
    for (size_t At = 0; At < Text.size(); ++At) {
        if (Continues(Text[At]))
            continue;
        // With Columns 3, "héllo" is cut at the second l's byte, leaving "hél".
        if (Count++ == Columns)
            return Text.substr(0, At);
    }
    return Text;
}

} // namespace

TProgressLine::TProgressLine(std::function<void(std::string_view)> Write, TWidth Width)
    : FWrite(std::move(Write)), FCount(Width) {}

size_t TProgressLine::WidthOf(const std::string& Text) const {
    if (FCount == TWidth::Bytes)
        return Text.size();
    size_t Count = 0;
    for (const char C : Text)
        if (!Continues(C))
            ++Count;
    return Count;
}

void TProgressLine::Draw(const std::string& Given, size_t Columns) {
    // What does not fit is cut rather than wrapped.
    const std::string Text = Columns > 0 ? Cut(Given, Columns) : Given;
    const size_t Width = WidthOf(Text);
    // The padding blanks what a longer earlier text left; FWidth then keeps only the text's own
    // width, since the spaces show nothing to wipe.
    const size_t Padding = FWidth > Width ? FWidth - Width : 0;
    FWrite("\r" + Text + std::string(Padding, ' '));
    FWidth = Width;
}

void TProgressLine::Wipe() {
    if (FWidth > 0)
        FWrite("\r" + std::string(FWidth, ' ') + "\r");
    FWidth = 0;
}

void TProgressLine::Leave() {
    if (FWidth > 0)
        FWrite("\n");
    FWidth = 0;
}
