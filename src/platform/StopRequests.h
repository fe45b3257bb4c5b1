#pragma once

// Requests from outside to stop the program, taken where the program may do anything: on POSIX
// the signals SIGINT, SIGTERM and SIGHUP, whose handler only writes the signal's number to a pipe
// (the pattern Qt documents for Unix signals); on Windows the console's Ctrl+C, Ctrl+Break and
// closing the console, logoff and shutdown, whose handler runs on a thread of its own.
//
// A signal the process was started with ignored (nohup, a job in the background of a script)
// stays ignored: whoever started it asked for exactly that.
//
// The handlers' one piece of global state is the instance they report to: a process has one set
// of signal dispositions and one console handler list, so only one TStopRequests may exist at a
// time.

#include "platform/Wait.h"

#include <vector>

// What sends these requests on this system and what becomes of one the program was started with
// ignored, for a program's --help: whole lines of at most 80 columns, each ending in "\n", that
// say what stops "it".
const char* StopRequestsHelp() noexcept;

class TStopRequests {
  public:
    // Raises std::system_error when the handlers cannot be set up or another instance exists.
    TStopRequests();
    // Puts back what it found. On Windows a console that is closing (or a session that ends)
    // waits for this: it ends the process as soon as its handler returns.
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // Ready while requests wait to be taken; for a TWaiter, a QSocketNotifier or a
    // QWinEventNotifier.
    TWaitHandle Handle() const noexcept;
    // The requests that arrived since the last call, in order (signal numbers on POSIX, console
    // events on Windows); empty when none. Never blocks.
    std::vector<int> Take();

    // Each side's own; the handlers reach it.
    struct TState;

  private:
    TState* FState;
};
