#pragma once

// The name a program goes by in its messages and its usage text, from the path it was started
// as: the file name alone, and on Windows without ".exe" (in any case), as users type it.

#include <string>

std::string ProgramNameFrom(const std::string& StartedAs);

// Where a user of this system finds the program's manual, for its --help: "man NAME" where the
// man pages are installed, the README.txt installed beside the program on Windows.
std::string ManualReference(const std::string& ProgramName);

// The full path of this program's own file, as the system knows it (on Linux /proc/self/exe, on
// Windows the module's file name); empty when the system cannot say. Helpers the program starts
// are looked for beside it, never along PATH.
std::string OwnProgramPath();
