#pragma once

// The name a program goes by in its messages and its usage text, from the path it was started
// as: the file name alone, and on Windows without ".exe" (in any case), as users type it.

#include <string>

std::string ProgramNameFrom(const std::string& StartedAs);

// Where a user of this system finds the program's manual, for its --help: "man NAME" where the
// man pages are installed, the README.txt installed beside the program on Windows.
std::string ManualReference(const std::string& ProgramName);
