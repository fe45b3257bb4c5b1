/*
 * Tells whether a C runtime descriptor is a character device, and sets its binary mode.
 */
#include "StandardStream.h"

#include <fcntl.h>
#include <io.h>

bool IsTerminal(int StandardStream) noexcept {
    return _isatty(StandardStream) != 0;
}

void SetBinaryMode(int StandardStream) noexcept {
    _setmode(StandardStream, _O_BINARY);
}
