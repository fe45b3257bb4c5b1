#include "platform/FileIdentity.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <cerrno>
#include <windows.h>

int FileIdentityOf(const std::string& Name, TFileIdentity& Identity) noexcept {
    std::wstring Wide;
    if (Name.empty() || Name.find('\0') != std::string::npos || !WideFromUtf8(Name, Wide))
        return EINVAL;
    // A pipe's name would be opened as a client of the pipe: told apart by its name's prefix
    // before anything is opened.
    if (Wide.rfind(L"\\\\.\\pipe\\", 0) == 0 || Wide.rfind(L"\\\\?\\pipe\\", 0) == 0) {
        Identity.Kind = TFileKind::Other;
        Identity.Volume = Identity.File = 0;
        return 0;
    }
    // Attributes only, every share mode granted: no writer is kept from anything, and a folder
    // opens too (backup semantics).
    const HANDLE File = CreateFileW(Wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return ErrnoFromWin32(GetLastError());
    BY_HANDLE_FILE_INFORMATION Info{};
    const bool Disk = GetFileType(File) == FILE_TYPE_DISK;
    const bool Known = GetFileInformationByHandle(File, &Info) != 0;
    const DWORD Code = Known ? 0 : GetLastError();
    CloseHandle(File);
    if (Disk && !Known)
        return ErrnoFromWin32(Code);
    Identity.Kind = !Disk                                                ? TFileKind::Other
                    : (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TFileKind::Directory
                                                                         : TFileKind::Regular;
    Identity.Volume = Disk ? Info.dwVolumeSerialNumber : 0;
    Identity.File = Disk ? (uint64_t{Info.nFileIndexHigh} << 32) | uint64_t{Info.nFileIndexLow} : 0;
    return 0;
}
