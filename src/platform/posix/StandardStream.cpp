/*
 * Detects whether a standard stream is a terminal; binary mode needs nothing on POSIX, where text
 * and binary streams are the same.
 */
#include "StandardStream.h"

#include <unistd.h>

bool IsTerminal(int StandardStream) noexcept {
    return isatty(StandardStream) == 1;
}

void SetBinaryMode(int) noexcept {}
