#include "platform/CrashEnd.h"

#include <windows.h>

namespace {

// The process ends with the exception's code as its status, which the program reads back.
LONG WINAPI EndProcess(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void EndAtOnceOnCrash() noexcept {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);
    // The error mode alone does not keep every system from starting a debugger (Wine's does).
    SetUnhandledExceptionFilter(EndProcess);
}
