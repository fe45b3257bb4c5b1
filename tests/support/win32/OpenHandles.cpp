/*
 * Answers the tests' questions about the current Windows process. Handles are counted by the
 * kernel, threads through a Toolhelp snapshot filtered by process id, inheritance comes from the
 * handle flags, default rights mean not read-only, and open files are found by a sharing-violation
 * probe.
 */
#include "support/OpenHandles.h"

#include <filesystem>
#include <string>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

int CountOpenHandles() {
    DWORD Count = 0;
    // If the call fails, Count stays 0.
    GetProcessHandleCount(GetCurrentProcess(), &Count);
    return int(Count);
}

int CountThreads() {
    const HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // -1 signals a failed snapshot, which no real count can equal.
    if (Snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD Own = GetCurrentProcessId();
    int Count = 0;
    THREADENTRY32 Entry{};
    // dwSize must be set before Thread32First, or the walk fails.
    Entry.dwSize = sizeof Entry;
    // The snapshot lists threads of every process, so only those owned by this process are
    // counted.
    for (BOOL More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry))
        if (Entry.th32OwnerProcessID == Own)
            ++Count;
    // The snapshot is itself a handle, so it is closed to keep the handle count steady.
    CloseHandle(Snapshot);
    return Count;
}

bool HandleInherited(intptr_t Handle) {
    DWORD Flags = 0;
    // Also false for an invalid handle.
    return GetHandleInformation(reinterpret_cast<HANDLE>(Handle), &Flags) &&
           (Flags & HANDLE_FLAG_INHERIT);
}

bool CreatedWithDefaultRights(const std::string& Name) {
    const DWORD Attributes = GetFileAttributesA(Name.c_str());
    // A missing file gives false. Only the read-only attribute is checked.
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_READONLY);
}

bool OpenInThisProcess(const std::string& Path) {
    // An open that shares nothing fails while any other handle is open on the file.
    const HANDLE Handle = CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    // The probe's own handle is closed so it does not block later opens.
    CloseHandle(Handle);
    return false;
}

std::string ModuleOf(const void* Address) {
    HMODULE Module = nullptr;
    // With the unchanged reference count, the module handle needs no release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(Address), &Module))
        return {};
    char Path[MAX_PATH + 1];
    const DWORD Length = GetModuleFileNameA(Module, Path, sizeof Path);
    // A failed call returns length 0, which gives an empty string.
    return std::string(Path, Length);
}

std::filesystem::path ProgramFolder() {
    wchar_t Path[MAX_PATH + 1];
    // A null module means the current process's executable.
    const DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH + 1);
    return std::filesystem::path(std::wstring(Path, Length)).parent_path();
}
