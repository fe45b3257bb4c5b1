#include "platform/DiskSpace.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

int QueryDiskSpace(const std::string& Path, TDiskSpace& Space) noexcept {
    try {
        ULARGE_INTEGER Available, Total;
        // Any folder on the volume will do, so the path need not end in a separator.
        if (!GetDiskFreeSpaceExW(WideFrom1252(Path).c_str(), &Available, &Total, nullptr))
            return ErrnoFromWin32(GetLastError());
        Space.Available = Available.QuadPart;
        Space.Total = Total.QuadPart;
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}
