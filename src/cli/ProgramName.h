#pragma once

// A command-line program's name and the lines that carry it: the name it goes by in its messages
// comes from the path it was started as, so a renamed or linked program says its own name.

#include <string>
#include <vector>

// The name from Arguments as main() gets them (the program's path first), or Default when that
// path is missing or empty.
std::string ProgramNameOf(const std::vector<std::string>& Arguments, const std::string& Default);
// The arguments that follow the program's path.
std::vector<std::string> ArgumentsAfterName(const std::vector<std::string>& Arguments);

// "NAME: Text\n", every error line.
std::string ErrorLine(const std::string& ProgramName, const std::string& Text);
// "Try 'NAME --help' for more information.\n", after the error line of a bad usage.
std::string TryHelpLine(const std::string& ProgramName);
// "NAME 0.2.0\n", the answer to --version.
std::string VersionLine(const std::string& ProgramName);
// "More in man NAME.\n" (the system's place of the manual), the last line of --help.
std::string ManualLine(const std::string& ProgramName);
