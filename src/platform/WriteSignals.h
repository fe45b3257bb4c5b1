#pragma once

// A write to a closed pipe or beyond a file size limit ends a POSIX process by default (SIGPIPE,
// SIGXFSZ), and with it every queued row. Ignored, or blocked on the thread that writes, they
// become the failing write's error (EPIPE, EFBIG), which the log writer reports and survives.
// Windows has no such signals: both do nothing there.

// For the whole process, at its start.
void IgnoreWriteSignals();
// For the calling thread only: the log writer's, whatever the rest of the process does.
void BlockWriteSignalsOnThisThread() noexcept;
