#pragma once

// questrovia-log as a whole: the arguments read, help, version, and the commands check, stats
// and cut, with their exit status. main() hands it only the process's own surroundings, so the
// tests run it in their own process.

#include "logfile/ByteSource.h"
#include "logfile/LogFile.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The exit statuses, as --help, the man page and the README list them.
enum class TLogToolStatus : int {
    Done = 0,       // for check: every log clean
    Problems = 1,   // check: a gap, time going backwards, a bad line or a partial last line
    Usage = 2,      // an unknown command or option, a bad time, a time out of range
    Unreadable = 3, // a file cannot be read or is no log, or the output cannot be written
};

struct TLogToolIO {
    std::string ProgramName = "questrovia-log"; // leads every error line
    std::function<void(std::string_view)> Out;  // standard output
    std::function<void(std::string_view)> Err;  // standard error
    bool ErrIsTerminal = false;
    // The source that FILE "-" reads.
    std::function<std::unique_ptr<TByteSource>()> StandardInput;
    // How logs are read (threads, piece size); its OnProgress is called after the tool's own.
    TLoadOptions Load;
    // How long a read goes on before its progress is shown.
    std::chrono::milliseconds ProgressDelay{1000};
};

// Arguments as main() gets them, the program's path first. Returns the exit status.
int LogToolMain(const std::vector<std::string>& Arguments, const TLogToolIO& IO);
