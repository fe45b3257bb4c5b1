#include "platform/win32/CommandLine.h"

#include "platform/win32/Win32Text.h"

namespace {

// One argument as the Microsoft C runtime's (and CommandLineToArgvW's) splitting gives it back:
// in double quotes when it has a space, a tab or a quote or is empty, with each quote escaped and
// the backslashes before a quote (or before the closing one) doubled.
void AppendQuoted(std::wstring& Line, const std::wstring& Argument) {
    if (!Argument.empty() && Argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        Line += Argument;
        return;
    }
    Line += L'"';
    for (size_t I = 0;; ++I) {
        size_t Backslashes = 0;
        while (I < Argument.size() && Argument[I] == L'\\') {
            ++I;
            ++Backslashes;
        }
        if (I == Argument.size()) {
            Line.append(Backslashes * 2, L'\\');
            break;
        }
        if (Argument[I] == L'"') {
            Line.append(Backslashes * 2 + 1, L'\\');
            Line += L'"';
        } else {
            Line.append(Backslashes, L'\\');
            Line += Argument[I];
        }
    }
    Line += L'"';
}

} // namespace

std::wstring CommandLineOf(const std::string& Program, const std::vector<std::string>& Arguments) {
    std::wstring Line;
    AppendQuoted(Line, WideFrom1252(Program));
    for (const std::string& Argument : Arguments) {
        Line += L' ';
        AppendQuoted(Line, WideFrom1252(Argument));
    }
    return Line;
}
