#pragma once

// The watch over a device library call that never returns. A program that has been asked to stop
// (a signal, the end of its duration, its window closing) must end even when the library holds
// its thread: once a stop is asked for, a thread of this watch looks at the library calls, and as
// soon as the program's thread has been inside one for Limit, counted from the call's start (so a
// call that hangs only after the request is caught as well), it holds that thread at the
// library's door and runs the rescue, which saves the log and ends the process. Where the
// library runs in a host of its own (LibrarySource.h) the watch ends the host instead, which
// gives the program's thread back with a failed call.

#include "platform/Wait.h"
#include "run/LibraryCalls.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class THangWatch {
  public:
    using TClock = TLibraryCalls::TClock;
    static constexpr std::chrono::seconds Limit{5};

    // Runs on the watch's thread with the program's thread held (see TLibraryCalls::Hold). It
    // must end the process: the program's thread never comes back.
    using TRescue = std::function<void(const TLibraryCalls::TInside& Hung)>;

    // Calls must outlive the watch. Requests, when given, is the handle of the program's stop
    // requests (TStopRequests): a request that arrives while the program's thread is held by the
    // library is seen here directly.
    THangWatch(TLibraryCalls& Calls, TRescue Rescue,
               std::optional<TWaitHandle> Requests = std::nullopt);
    // Ends the watch's thread; no rescue runs afterwards.
    ~THangWatch();
    THangWatch(const THangWatch&) = delete;
    THangWatch& operator=(const THangWatch&) = delete;

    // A stop has been asked for; from now on the calls are watched. Any thread.
    void StopRequested() noexcept;
    // A stop falls due at Deadline whether or not the program's thread is there to see it.
    void StopDueAt(TClock::time_point Deadline) noexcept;
    // The handle of the program's stop requests, when it comes into being after the watch.
    void WatchRequests(TWaitHandle Requests) noexcept;

    // Runs on the watch's thread, once for each library call that the program's thread has been
    // inside for a while with no stop due, while that thread is held at the library's door (see
    // TLibraryCalls::Hold), so it may use what the program's thread uses, but not the calls.
    using TStallNotice = std::function<void(const TLibraryCalls::TInside& Stalled)>;
    // From now on a call inside the library for After or longer, before any stop is due, is told
    // to Notice. Without it a program whose library never returns from a read says nothing until
    // it is asked to stop. Call it once, before the library calls of interest.
    void TellStalls(std::chrono::milliseconds After, TStallNotice Notice);

  private:
    void Run() noexcept;
    // Whether a stop is due by now; the lock is FMutex.
    bool Due(TClock::time_point Now) const;
    // Runs the rescue when the program's thread is stuck; true when it did (and, against its
    // contract, returned).
    bool RescueIfHung();
    // Tells a call that has been inside the library for After, once.
    void TellStall(std::chrono::milliseconds After);

    TLibraryCalls& FCalls;
    TRescue FRescue;
    TWakeEvent FWake;
    mutable std::mutex FMutex;
    // Guarded by FMutex.
    bool FRequested = false;
    bool FQuit = false;
    std::optional<TClock::time_point> FDeadline;
    std::optional<TWaitHandle> FRequests;
    std::optional<std::chrono::milliseconds> FStallAfter; // guarded by FMutex
    TStallNotice FStallNotice;
    // The start of the last call told as stalled. The watch's thread alone.
    std::optional<TClock::time_point> FStallTold;
    std::thread FThread;
};
