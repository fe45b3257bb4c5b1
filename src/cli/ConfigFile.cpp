/*
 * Turns a configuration file's text into command-line arguments, "--name" or "--name=value", each
 * with the number of the line it came from. ReadConfigFile reads the whole file, refusing anything
 * over 1 MiB, and passes the text to ConfigLines; on failure it sets Problem and returns no lines.
 */
#include "cli/ConfigFile.h"

#include "platform/File.h"
#include "platform/SystemError.h"

namespace {

// No newline: lines are split on it first; the carriage return trims lines that end in CRLF.
bool IsSpace(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::string Trimmed(const std::string& Text) {
    size_t First = 0, End = Text.size();
    while (First < End && IsSpace(Text[First]))
        ++First;
    while (End > First && IsSpace(Text[End - 1]))
        --End;
    return Text.substr(First, End - First);
}

} // namespace

std::vector<TConfigLine> ConfigLines(const std::string& Text) {
    std::vector<TConfigLine> Lines;
    unsigned Number = 0;
    // Running to Start == size takes a last line without a newline; a trailing newline yields an
    // empty last line, which is skipped.
    for (size_t Start = 0; Start <= Text.size();) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        // Every line counts, blank and comment ones too, so the number is the line in the file.
        ++Number;
        std::string Line = Trimmed(Text.substr(Start, End - Start));
        Start = End + 1;
        // A comment after an option: "output run.csv  # the rig's log". A "#" inside a word
        // ("run#2.csv") is part of the value.
        for (size_t At = 1; At < Line.size(); ++At)
            if (Line[At] == '#' && IsSpace(Line[At - 1])) {
                Line = Trimmed(Line.substr(0, At));
                break;
            }
        // A "#" first on the line is not caught above, which starts at 1: the whole line is a
        // comment.
        if (Line.empty() || Line[0] == '#')
            continue;
        // The leading "--" is optional: "output run.csv", "output = run.csv" and
        // "--output=run.csv" all give "--output=run.csv".
        const size_t NameStart = Line.starts_with("--") ? 2 : 0;
        size_t NameEnd = NameStart;
        while (NameEnd < Line.size() && !IsSpace(Line[NameEnd]) && Line[NameEnd] != '=')
            ++NameEnd;
        std::string Argument = "--" + Line.substr(NameStart, NameEnd - NameStart);
        size_t ValueStart = NameEnd;
        while (ValueStart < Line.size() && IsSpace(Line[ValueStart]))
            ++ValueStart;
        if (ValueStart < Line.size() && Line[ValueStart] == '=') {
            ++ValueStart;
            while (ValueStart < Line.size() && IsSpace(Line[ValueStart]))
                ++ValueStart;
            Argument += "=" + Line.substr(ValueStart);
        } else if (ValueStart < Line.size()) {
            Argument += "=" + Line.substr(ValueStart);
        }
        Lines.push_back({Number, std::move(Argument)});
    }
    return Lines;
}

std::optional<std::vector<TConfigLine>> ReadConfigFile(const std::string& Path,
                                                       std::string& Problem) {
    TFile File;
    TFileAccess Access;
    Access.Read = true;
    Access.OthersMayRead = true;
    Access.OthersMayWrite = true;
    // Opened for reading while others may still read and write it; a nonzero code is a system
    // error.
    if (const int Code = File.Open(Path, Access, TFileCreation::OpenExisting)) {
        Problem = "cannot read " + Path + ": " + SystemErrorText(Code);
        return std::nullopt;
    }
    std::string Text;
    char Buffer[4096];
    for (;;) {
        const int64_t Count = File.Read(Buffer, sizeof Buffer);
        // A negative count is a failed read; zero is the end of the file.
        if (Count < 0) {
            Problem = "cannot read " + Path + ": " + SystemErrorText(LastSystemError());
            return std::nullopt;
        }
        if (Count == 0)
            break;
        Text.append(Buffer, size_t(Count));
        // A configuration is a few lines; anything this big is not one.
        if (Text.size() > (1u << 20)) {
            Problem = "cannot read " + Path + ": more than 1 MiB, not a configuration";
            return std::nullopt;
        }
    }
    return ConfigLines(Text);
}
