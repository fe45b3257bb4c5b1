#pragma once

// One line of progress redrawn in place: each text goes over the last after a carriage return,
// spaces wiping what a longer one left, with no terminal codes, so a file that gets it holds
// plain text. The writes go where the program sends its standard error.

#include <functional>
#include <string>
#include <string_view>

class TProgressLine {
  public:
    // How the width of a drawn text is counted, for the spaces that wipe it: in characters on the
    // screen (each UTF-8 sequence one), or in bytes, as questrovia-log has always counted its
    // reading line (the same for the ASCII names it mostly shows).
    enum class TWidth { Characters, Bytes };

    explicit TProgressLine(std::function<void(std::string_view)> Write,
                           TWidth Width = TWidth::Characters);

    // Draws Text over the line drawn before; cut to Columns characters when that is not 0, never
    // inside a UTF-8 sequence.
    void Draw(const std::string& Text, size_t Columns = 0);
    // Wipes the line drawn, if any: a carriage return, spaces, a carriage return.
    void Wipe();
    // Leaves the line drawn, if any, as it is and ends it, so what follows starts on a line of
    // its own.
    void Leave();
    bool Drawn() const { return FWidth > 0; }

  private:
    size_t WidthOf(const std::string& Text) const;

    std::function<void(std::string_view)> FWrite;
    TWidth FCount;
    size_t FWidth = 0; // of the text on the screen; 0 when none is
};
