#include "device/ScriptedCrash.h"

#include <cstdlib>
#include <windows.h>

[[noreturn]] void CrashLikeAFaultyLibrary() {
    // No error dialogue to wait for; the exception ends the process with its code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    std::abort();
}
