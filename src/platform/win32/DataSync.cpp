/*
 * Flushes a file handle's buffered data to disk, giving zero or an errno value.
 */
#include "platform/DataSync.h"

#include "platform/win32/Win32Error.h"

#include <windows.h>

int SyncFileData(intptr_t Handle) noexcept {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(Handle)))
        return 0;
    return ErrnoFromWin32(GetLastError());
}
