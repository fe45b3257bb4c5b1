#pragma once

// Where the device library's calls are served, the one choice both programs make: a real library
// runs in questrovia-device-host, a process of its own (devicehost/HostedLibrary.h), so that a
// crash or a hang in it ends that process and the run, never the program; the built-in simulator
// stays in process, as does a library the user asks to load in process (--library-in-process,
// the window's LibraryInProcess setting) when it is built for this program's machine.
//
// The library is found as the programs have always found it (DeviceLibrary.h: the same search,
// the same messages for one that cannot serve): it is loaded here once to learn its file and
// check its eight functions, then let go of, and the host loads that file. A Windows DLL built
// for the other machine cannot be loaded here at all: it is always served by the host built for
// its machine, questrovia-device-host-x86.exe beside a 64-bit program and
// questrovia-device-host-x64.exe beside a 32-bit one.
//
// The host is looked for only beside the program: its own folder, then (on Linux) the package's
// library folder <libdir>/questrovia reached from it, as the build installs it. Never along PATH
// and never in the current folder.

#include "device/DeviceLibrary.h"
#include "devicehost/HostedLibrary.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TLibraryRequest {
    // How the library is found: the file Path (the recorder's --library), or by its usual name.
    std::optional<std::string> Path;
    // By name: a library found that cannot serve raises Exception (the recorder) instead of
    // leaving the simulator in its place with Problem set (the window).
    bool RefuseUnusable = false;
    // Then added to the loader's message ("The device library X lacks the function Y"), which
    // ends without a period.
    std::string RefusalNote;
    // The built-in simulator, without looking for any library.
    bool Simulated = false;
    // Load a library of this program's machine in process, as before hosting existed.
    bool InProcess = false;
    // This program's own file (OwnProgramPath()), beside which the host is looked for.
    std::string ProgramPath;
    // "NAME=value" entries the host gets besides this program's QUESTROVIA_ variables (a test's
    // script, say).
    std::vector<std::string> Environment;
    // Given to the hosted library (THostedOptions::CallTimeout).
    std::optional<std::chrono::milliseconds> CallTimeout;
};

class TLibrarySource {
  public:
    // Finds the library and starts its host where it is hosted. Raises Exception as the loader
    // does for a library that cannot serve (DeviceLibrary.h), and for a host that is missing or
    // cannot start, and a DLL built for another processor. A DLL of the other machine is hosted
    // whatever InProcess says: this program cannot load it.
    explicit TLibrarySource(const TLibraryRequest& Request);
    ~TLibrarySource();
    TLibrarySource(const TLibrarySource&) = delete;
    TLibrarySource& operator=(const TLibrarySource&) = delete;

    // The functions, valid while this object lives (also across Renew).
    const TVordaxLibrary& Table() const noexcept;
    // What the window's menu shows: the library's path, or "built-in simulated device".
    const std::string& Source() const noexcept;
    // Why a library that was found serves no calls (the simulator serving instead); for the window.
    const std::string& Problem() const noexcept { return FInProcess.Problem(); }
    bool IsSimulated() const noexcept { return !FHosted && FInProcess.IsSimulated(); }
    // Served by a host; from then on until the object ends, whatever Renew does.
    bool Hosted() const noexcept { return FHostOptions.has_value(); }

    // How the host was lost; none while it serves, and always none in process. Any thread.
    std::optional<THostCrash> Crash() const;
    // Ends the host at once, releasing a call that waits for it; nothing in process. Any thread.
    void End() noexcept;
    // A fresh host for the same library after the last one was lost; nothing when it still serves
    // or in process. Raises Exception when the new host cannot start (no host then serves: every
    // call fails and Crash tells so).
    void Renew();

  private:
    TDeviceLibrary FInProcess;
    std::optional<THostedOptions> FHostOptions;
    std::unique_ptr<THostedLibrary> FHosted;
    // The hosted functions: the same whichever host serves, failing while none does.
    const TVordaxLibrary* FHostedTable = nullptr;
    std::string FShown; // Source() of a hosted library
};

// The host program's file for a library built for Machine, beside the program at ProgramPath;
// empty when there is none. Machine: "" for this program's own, "x86" or "x64" for the other.
std::string DeviceHostBeside(const std::string& ProgramPath, const std::string& Machine);
