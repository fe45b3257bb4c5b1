#pragma once

// The "Exit status:" part of a program's --help, laid out alike for every program.

#include <string>
#include <vector>

struct TExitStatusText {
    int Status;
    std::vector<std::string> Lines; // the first beside the number, the others beneath it
};

// "Exit status:\n  0  done\n  1  a first line\n     and its second\n" ... then Closing, the rule
// for several at once ("When several apply, the lowest of them.\n").
std::string ExitStatusHelp(const std::vector<TExitStatusText>& Statuses,
                           const std::string& Closing);
