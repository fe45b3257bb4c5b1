#pragma once

// Chooses the device library that serves the program: the installed one when the system loader
// finds it and it offers all eight functions, otherwise the built-in simulated device.

#include "device/VordaxApi.h"
#include "platform/DynamicLibrary.h"

#include <string>

class TDeviceLibrary {
  public:
    // Serves the built-in simulated device; Problem, when not empty, says why a library that was
    // found could not serve instead.
    explicit TDeviceLibrary(std::string Problem = {});
    TDeviceLibrary(TDeviceLibrary&& Other) noexcept;
    TDeviceLibrary& operator=(TDeviceLibrary&& Other) noexcept;
    TDeviceLibrary(const TDeviceLibrary&) = delete;
    TDeviceLibrary& operator=(const TDeviceLibrary&) = delete;
    ~TDeviceLibrary();

    // The functions stay valid as long as this object lives.
    const TVordaxLibrary& Table() const noexcept { return FTable; }
    bool IsSimulated() const noexcept { return !FHandle.IsOpen(); }
    // Empty, or why a library that was found could not serve; the window reports it.
    const std::string& Problem() const noexcept { return FProblem; }
    // The path of the loaded library, or "built-in simulated device".
    const std::string& Source() const noexcept;

  private:
    friend TDeviceLibrary LoadDeviceLibrary(const std::string& NameOrPath);
    friend TDeviceLibrary LoadDeviceLibraryAt(const std::string& Path);
    friend TDeviceLibrary LoadFoundDeviceLibrary(const std::string& NameOrPath);
    TDeviceLibrary(TDynamicLibrary Handle, const TVordaxLibrary& Table, std::string Source);
    void ServeSimulator() noexcept;

    TDynamicLibrary FHandle;
    TVordaxLibrary FTable;
    std::string FProblem;
    std::string FSource; // the loaded library's path; unused while the simulator serves
};

// The library's name as the program asks the system for it: libVORDAX.so on Linux, found along
// the loader's search path and the program's RUNPATH; VORDAX.dll on Windows (DynamicLibrary.h
// says where that is looked for).
std::string DefaultDeviceLibraryName();

// Loads the device library by bare name (system search) or by path. Never throws for a missing,
// unloadable or incomplete library: the simulated device serves then, silently when no library
// was found, with Problem set otherwise.
TDeviceLibrary LoadDeviceLibrary(const std::string& NameOrPath = DefaultDeviceLibraryName());

// Loads the device library by bare name or by path as LoadDeviceLibrary does, for a program that
// must not record the simulated device in place of a real one: when none is found the simulated
// device serves, silently, but one that is found and cannot be loaded or lacks a function raises
// Exception naming it and the problem ("The device library X lacks the function Y", no period).
TDeviceLibrary LoadFoundDeviceLibrary(const std::string& NameOrPath = DefaultDeviceLibraryName());

// Loads the library in the file Path and nothing else (a name without a folder is taken in the
// current one, not searched for); messages name it as given. One that is missing, cannot be loaded
// or lacks a function raises Exception naming the path and the problem: the simulated device never
// stands in for a library the user asked for.
TDeviceLibrary LoadDeviceLibraryAt(const std::string& Path);
