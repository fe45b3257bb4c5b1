#include "platform/DynamicLibrary.h"

#include "platform/win32/Win32Text.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <windows.h>

namespace {

std::string MessageOf(DWORD Code) {
    wchar_t* Text = nullptr;
    const DWORD Length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
    std::wstring Message = Length > 0 ? std::wstring(Text, Length) : std::wstring();
    LocalFree(Text);
    while (!Message.empty() && (Message.back() == L'\n' || Message.back() == L'\r' ||
                                Message.back() == L' ' || Message.back() == L'.'))
        Message.pop_back();
    if (Message.empty())
        return "error " + std::to_string(Code);
    return Utf8FromWide(Message) + " (error " + std::to_string(Code) + ")";
}

bool HasFolder(const std::string& Name) {
    return Name.find_first_of("/\\:") != std::string::npos;
}

// The rest of the system's search: the folders of PATH in order, each file loaded by its full
// path. The system's own search would put the current folder in (before PATH, or wherever
// SetDllDirectory leaves it: Wine keeps it), and a folder that is relative, or is the current
// one, is the current folder again: both are passed over.
HMODULE LoadAlongPath(const std::wstring& Name) {
    const DWORD PathLength = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (PathLength == 0)
        return nullptr;
    std::wstring Path(PathLength, L'\0');
    Path.resize(GetEnvironmentVariableW(L"PATH", Path.data(), PathLength));
    std::error_code Error;
    const std::filesystem::path Current = std::filesystem::current_path(Error);
    for (size_t Start = 0; Start <= Path.size();) {
        size_t End = Path.find(L';', Start);
        if (End == std::wstring::npos)
            End = Path.size();
        const std::filesystem::path Folder = Path.substr(Start, End - Start);
        Start = End + 1;
        if (Folder.empty() || !Folder.is_absolute() ||
            std::filesystem::equivalent(Folder, Current, Error))
            continue;
        const std::filesystem::path Candidate = Folder / Name;
        if (GetFileAttributesW(Candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        // The first one found is the one, as in the system's search: one that cannot be
        // loaded is reported, not passed over for the built-in device.
        return LoadLibraryExW(Candidate.c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

} // namespace

std::string SharedLibraryFileName(const std::string& Stem) {
    return Stem + ".dll";
}

void TDynamicLibrary::Close() noexcept {
    if (FHandle)
        FreeLibrary(static_cast<HMODULE>(FHandle));
    FHandle = nullptr;
}

bool TDynamicLibrary::Open(const std::string& NameOrPath) {
    Close();
    FError.clear();
    FNotFound = false;
    const std::wstring Wide = WideFrom1252(NameOrPath);
    HMODULE Module = nullptr;
    // No box from the system about a library that cannot be loaded: the program says it itself.
    const UINT OldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (HasFolder(NameOrPath)) {
        // That file and no other; its own dependencies are looked for beside it first.
        Module =
            LoadLibraryExW(Wide.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (!Module && GetLastError() == ERROR_INVALID_PARAMETER)
            Module = LoadLibraryExW(Wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
        Module = LoadLibraryExW(Wide.c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        const DWORD First = Module ? ERROR_SUCCESS : GetLastError();
        if (!Module && (First == ERROR_MOD_NOT_FOUND || First == ERROR_INVALID_PARAMETER))
            Module = LoadAlongPath(Wide);
    }
    const DWORD Code = Module ? ERROR_SUCCESS : GetLastError();
    SetErrorMode(OldMode);
    FHandle = Module;
    if (Module)
        return true;
    FNotFound = Code == ERROR_MOD_NOT_FOUND && !HasFolder(NameOrPath);
    if (Code == ERROR_MOD_NOT_FOUND && HasFolder(NameOrPath) &&
        GetFileAttributesW(Wide.c_str()) == INVALID_FILE_ATTRIBUTES)
        FNotFound = true;
    FError = NameOrPath + ": " + MessageOf(Code);
    return false;
}

std::string TDynamicLibrary::LoadedPath() const {
    if (!FHandle)
        return {};
    return ModuleFileName(FHandle);
}

void* TDynamicLibrary::Function(const char* Name, unsigned ArgumentBytes) const {
    if (!FHandle)
        return nullptr;
    const HMODULE Module = static_cast<HMODULE>(FHandle);
    if (FARPROC Plain = GetProcAddress(Module, Name))
        return reinterpret_cast<void*>(Plain);
    // The stdcall decorations of 32-bit libraries: "_Name@N" from a compiler's own exports,
    // "Name@N" from a module-definition file that dropped the underscore.
    const std::string Suffix = "@" + std::to_string(ArgumentBytes);
    for (const std::string& Decorated : {"_" + std::string(Name) + Suffix, Name + Suffix})
        if (FARPROC Found = GetProcAddress(Module, Decorated.c_str()))
            return reinterpret_cast<void*>(Found);
    return nullptr;
}
