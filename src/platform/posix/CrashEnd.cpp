/*
 * On POSIX there is nothing to arrange for a crash: an empty call.
 */
#include "platform/CrashEnd.h"

void EndAtOnceOnCrash() noexcept {}
