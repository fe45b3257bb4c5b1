#pragma once

// Unix signals as bytes on a pipe, the pattern Qt documents for Unix signal handlers: the handler
// only write()s the signal's number, which is safe in a handler, and the program reads the pipe in
// its own loop (a QSocketNotifier in the window, poll() in the recorder), where it may do anything.
//
// The handler's one piece of global state is the pipe's write end: a process has one set of signal
// dispositions, so only one TSignalPipe may exist at a time.

#include <initializer_list>
#include <signal.h>
#include <vector>

class TSignalPipe {
  public:
    // Installs the handler for each of Signals (restarting interrupted system calls), except for
    // a signal the process already ignores, which stays ignored; raises Exception when a pipe
    // cannot be had or another TSignalPipe exists.
    explicit TSignalPipe(std::initializer_list<int> Signals);
    // Puts back the dispositions found at construction and closes the pipe.
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    // Readable whenever a signal has arrived and not been taken yet.
    int ReadDescriptor() const noexcept { return FRead; }
    // The signals that arrived since the last call, in order; empty when none. Never blocks.
    std::vector<int> Take();

  private:
    int FRead = -1;
    int FWrite = -1;
    std::vector<int> FSignals;
    std::vector<struct sigaction> FPrevious;
};

// A closed pipe or a file-size limit kills a process by default (SIGPIPE, SIGXFSZ), and with it
// every queued row. Ignored, they become the failing write's error (EPIPE, EFBIG), which the log
// writer reports and survives.
void IgnoreWriteSignals();
