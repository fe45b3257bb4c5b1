#include "device/ScriptedCrash.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

[[noreturn]] void CrashLikeAFaultyLibrary() {
    // No core file to write, and the default action whatever handler a sanitizer's runtime put
    // there: the process ends by the signal itself.
    const rlimit NoCore{0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::abort();
}
