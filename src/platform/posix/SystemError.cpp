#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int Code) {
    if (const char* Own = ProgramErrorText(Code))
        return Own;
    char Buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(Code, Buffer, sizeof Buffer);
}

int LastSystemError() noexcept {
    return errno;
}
