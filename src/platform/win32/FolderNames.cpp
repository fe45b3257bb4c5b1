/*
 * Lists a folder's entry names as Windows-1252 text, skipping "." and "..". A guard closes the
 * search handle on every way out, and any exception gives ENOMEM.
 */
#include "platform/FolderNames.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <cerrno>
#include <windows.h>

namespace {

struct TSearch {
    HANDLE Handle;
    ~TSearch() {
        if (Handle != INVALID_HANDLE_VALUE)
            FindClose(Handle);
    }
};

} // namespace

int FolderNames(const std::string& Folder, std::vector<std::string>& Names) noexcept {
    try {
        Names.clear();
        std::wstring Pattern = WideFrom1252(Folder);
        // A separator is added only when missing, so "C:\data" and "C:\data\" both give
        // "C:\data\*". An empty folder name gives "*", the current folder.
        if (!Pattern.empty() && Pattern.back() != L'\\' && Pattern.back() != L'/')
            Pattern += L'\\';
        Pattern += L'*';
        WIN32_FIND_DATAW Found;
        const TSearch Search{FindFirstFileW(Pattern.c_str(), &Found)};
        if (Search.Handle == INVALID_HANDLE_VALUE) {
            const DWORD Code = GetLastError();
            // An empty folder has no entry at all, not even "." at a drive's root.
            return Code == ERROR_FILE_NOT_FOUND ? 0 : ErrnoFromWin32(Code);
        }
        do {
            const std::wstring Name = Found.cFileName;
            if (Name != L"." && Name != L"..")
                Names.push_back(Windows1252FromWide(Name));
        } while (FindNextFileW(Search.Handle, &Found));
        // Only ERROR_NO_MORE_FILES means the loop ran to the end; any other error leaves Names
        // partly filled.
        const DWORD Code = GetLastError();
        return Code == ERROR_NO_MORE_FILES ? 0 : ErrnoFromWin32(Code);
    } catch (...) {
        return ENOMEM;
    }
}
