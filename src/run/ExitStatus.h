#pragma once

// The exit statuses of both programs, the window's and the recorder's, for the same outcomes of a
// run, as --help, the man pages and the README list them. When several apply at the end, the
// lowest non-zero one is returned.

enum class TExitStatus : int {
    Done = 0,          // finished or stopped: a signal, the end of -t or -n, a closed output
    DeviceRefused = 1, // set-up, start or end refused, or an I/O status (scans were lost); any
                       // other failure of a run
    Usage = 2,         // an unknown option, a bad range, duration, count or device index
    LogFailed = 3,     // the log file could not be created or written, or queued rows were dropped
    NoDevice = 4,      // no supported device, or a device library that cannot serve
    ScansMissing = 5,  // the recording lacks scans: reads failed or scans were skipped
    LibraryHung = 6,   // a device library call did not return after a stop was asked for
    LibraryLost = 7,   // the device library's host crashed or was ended for not answering: the
                       // run ended there (returned alone: the failed call's own consequences,
                       // a failed read, say, are what this status already tells)
};

// The worse of two outcomes: the lower non-zero status.
inline TExitStatus Worse(TExitStatus A, TExitStatus B) {
    if (A == TExitStatus::Done)
        return B;
    if (B == TExitStatus::Done)
        return A;
    return static_cast<int>(A) < static_cast<int>(B) ? A : B;
}
