#pragma once

// A process that hosts code it cannot vouch for (the device host and its library) ends at once
// when that code crashes: on Windows no error box, and no debugger started to look at it first,
// either of which would hold the dead process, and the pipe its program waits on, for a user who
// is not there. The program on the other end tells the crash itself. Nothing to do on POSIX,
// where a fatal signal ends the process as it is.

void EndAtOnceOnCrash() noexcept;
