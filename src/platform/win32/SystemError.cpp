#include "platform/SystemError.h"

#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

std::string SystemErrorText(int Code) {
    if (const char* Own = ProgramErrorText(Code))
        return Own;
    // The C runtime's texts are the same words the Linux build prints ("No space left on
    // device"), which keeps the two builds' messages alike.
    char Buffer[256];
    if (strerror_s(Buffer, sizeof Buffer, Code) != 0)
        return "error " + std::to_string(Code);
    return Buffer;
}

int LastSystemError() noexcept {
    return ErrnoFromWin32(GetLastError());
}
