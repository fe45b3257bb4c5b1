#pragma once

// A device library served by questrovia-device-host in a process of its own: the third source of
// the library's table, beside the library loaded in process (DeviceLibrary.h) and the simulator.
// Each of the eight functions sends its arguments to the host, which calls the library, and
// returns what came back (HostProtocol.h): every in and out parameter as it would be in process.
// A 32-bit library serves a 64-bit program this way, and a library that crashes or hangs takes
// only the host with it.
//
// When the host is lost, the call running returns HostedFailureStatus (GetDevices: no devices),
// and so does every call after it; Crash() then says which call was running and how the host
// ended. Lost means: it ended (a signal, an exception code, an exit), it closed its pipe, a reply
// broke the protocol (a scan count above the capacity asked for, a name longer than the buffer,
// a reply of the wrong size: the host is ended and this is treated like a crash), it gave no
// answer within the caller's CallTimeout, or End() ended it. Nothing is restarted here: starting
// a new host is the caller's decision.
//
// One at a time, the design's one named global: the table holds plain C function pointers with
// no context argument, so they reach their host through the one THostedLibrary alive in the
// process; a second raises std::logic_error. The program serves one device library at a time,
// and per-instance functions (generated thunks, or a fixed set of slots) would buy nothing it
// needs. The eight functions are called from one thread at a time, like a library in process;
// End() and Crash() may be called from any thread, also while a call waits.

#include "device/VordaxApi.h"
#include "devicehost/HostProtocol.h"
#include "platform/PipedChild.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a hosted call returns once the host is lost. The library's own statuses are small numbers;
// this one says nothing by itself: Crash() says what happened.
inline constexpr uint32_t HostedFailureStatus = 0xFFFFFFFFu;

struct THostedOptions {
    // The host program, by its full path: the caller decides where it lies (the program's own
    // folder, the installation's library folder). Never looked for along PATH or in the current
    // folder; a relative path is refused.
    std::string HostPath;
    // The device library, as the host's argument: loaded there by this path and nothing else.
    std::string LibraryPath;
    // How long the host may take to start and load its library.
    std::chrono::milliseconds StartTimeout{30000};
    // How long a call may wait for its answer before the host is ended; none: as long as it takes
    // (End() still ends it). Choose it above the longest wait a call makes by design
    // (ADC_ReadData's own Timeout argument).
    std::optional<std::chrono::milliseconds> CallTimeout;
    // "NAME=value" entries the host gets beyond the few the system needs to run it and its
    // library (EssentialEnvironmentNames in PipedChild.h): a test's script, say.
    std::vector<std::string> Environment;
};

// How the host was lost.
struct THostCrash {
    // The call that was running, "ADC_ReadData"; empty when none was (it ended between calls,
    // or End() ended it while idle).
    std::string Function;
    // How: "killed by signal 11 (SIGSEGV)", "exception 0xC0000005", "exit status 4", "the host
    // closed its pipe", "no answer within 2000 ms", "ended by the program", or the protocol
    // violation ("ADC_ReadData: the reply's scan buffer holds 43, not 42").
    std::string How;
};

class THostedLibrary {
  public:
    // Starts the host and waits for its hello. Raises Exception when the host cannot be started
    // or says its library cannot serve; the message is the host's ("The device library X lacks
    // the function Y.") or names the host ("The device host X cannot be started (No such file or
    // directory).").
    explicit THostedLibrary(THostedOptions Options);
    // Ends the host: its pipe closed, a moment to finish by itself, then killed.
    ~THostedLibrary();
    THostedLibrary(const THostedLibrary&) = delete;
    THostedLibrary& operator=(const THostedLibrary&) = delete;

    // Functions that reach this host; valid while it lives.
    const TVordaxLibrary& Table() const noexcept;
    // The library's path as the host loaded it.
    const std::string& Source() const noexcept { return FSource; }
    // 32 or 64: the host's (and so the library's) pointer size.
    uint32_t PointerBits() const noexcept { return FPointerBits; }

    // Empty while the host serves.
    std::optional<THostCrash> Crash() const;
    // Ends the host at once; a call waiting for it returns HostedFailureStatus. Any thread.
    void End() noexcept;

    // Sends Call to the host and takes its reply into it; false once the host is lost. For the
    // table's functions.
    bool Call(DeviceHost::TCall& Call);
    // Ends the host and notes how it was lost, unless that is noted already.
    void Lose(const char* Function, std::string How);

  private:
    // The host ended or closed its pipe during Function.
    void LoseEnded(const char* Function);

    THostedOptions FOptions;
    std::unique_ptr<TPipedChild> FChild;
    std::string FSource;
    uint32_t FPointerBits = 0;
    mutable std::mutex FMutex; // guards the three below
    std::optional<THostCrash> FCrash;
    bool FEndedHere = false;
    const char* FRunning = nullptr; // the function waiting for the host
};
