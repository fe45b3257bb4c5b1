#pragma once

// A shared library loaded at run time: dlopen on POSIX, LoadLibraryExW on Windows.
//
// Where a bare name is looked for: on POSIX where the system loader looks (LD_LIBRARY_PATH, the
// program's RUNPATH, the loader's own path); on Windows in the program's folder and the system
// folder first, then in the folders of PATH (absolute ones other than the current folder), so
// that a library planted in whatever folder the program was started from is never loaded.

#include <string>

// The file name the system gives a shared library called Stem: "libStem.so" on POSIX, "Stem.dll"
// on Windows.
std::string SharedLibraryFileName(const std::string& Stem);

class TDynamicLibrary {
  public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& Other) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& Other) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads NameOrPath: a bare name is searched for as above, a path (with a folder in it) is
    // that file only. False when it cannot be loaded; Error() then says why in the system's
    // words and NotFound() whether the reason was only that no such library exists.
    bool Open(const std::string& NameOrPath);
    bool IsOpen() const noexcept { return FHandle != nullptr; }
    const std::string& Error() const noexcept { return FError; }
    bool NotFound() const noexcept { return FNotFound; }
    // Where the library was found, as a clean absolute path.
    std::string LoadedPath() const;

    // The address of the function Name, or null. ArgumentBytes is the size of its arguments,
    // which 32-bit Windows libraries with the stdcall convention build into their export names
    // ("_ADC_ReadData@24"); such decorated names are looked for as well there.
    void* Function(const char* Name, unsigned ArgumentBytes) const;

  private:
    void Close() noexcept;

    void* FHandle = nullptr;
    std::string FError;
    bool FNotFound = false;
};
