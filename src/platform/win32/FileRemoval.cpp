#include "FileRemoval.h"

#include "Win32Error.h"
#include "Win32Text.h"

#include <cerrno>
#include <windows.h>

int RemoveFile(const std::string& Name) noexcept {
    try {
        if (DeleteFileW(WideFrom1252(Name).c_str()))
            return 0;
        return ErrnoFromWin32(GetLastError());
    } catch (...) {
        return ENOMEM;
    }
}
