#pragma once

// The recorder's exit statuses, as --help, the man page and the README list them. When several
// apply at the end of a run, the lowest non-zero one is returned.

enum class TExitStatus : int {
    Done = 0,          // finished or stopped: a signal, the end of -t or -n, a closed output
    DeviceRefused = 1, // set-up, start or end refused, or an I/O status (scans were lost)
    Usage = 2,         // an unknown option, a bad range, duration, count or device index
    LogFailed = 3,     // the log file could not be created or written
    NoDevice = 4,      // no supported device, or a device library that cannot serve
};

// The worse of two outcomes: the lower non-zero status.
inline TExitStatus Worse(TExitStatus A, TExitStatus B) {
    if (A == TExitStatus::Done)
        return B;
    if (B == TExitStatus::Done)
        return A;
    return static_cast<int>(A) < static_cast<int>(B) ? A : B;
}
