/*
 * Deletes the file Name, read as Windows-1252 text, returning 0 on success or an errno value
 * otherwise.
 */
#include "platform/FileRemoval.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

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
