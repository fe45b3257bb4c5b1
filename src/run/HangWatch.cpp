#include "run/HangWatch.h"

#include <vector>

namespace {

// How often a stopping program's library calls are looked at: a hung call is caught this much
// after the limit at the latest.
constexpr std::chrono::milliseconds LookEvery{100};
// How often they are looked at for a stall while no stop is due: a stall is told this much after
// its time at the latest, at a few wake-ups a second.
constexpr std::chrono::milliseconds LookForStallsEvery{250};

} // namespace

THangWatch::THangWatch(TLibraryCalls& Calls, TRescue Rescue, std::optional<TWaitHandle> Requests)
    : FCalls(Calls), FRescue(std::move(Rescue)), FRequests(Requests) {
    FThread = std::thread(&THangWatch::Run, this);
}

THangWatch::~THangWatch() {
    {
        std::lock_guard Lock(FMutex);
        FQuit = true;
    }
    FWake.Set();
    FThread.join();
}

void THangWatch::StopRequested() noexcept {
    {
        std::lock_guard Lock(FMutex);
        FRequested = true;
    }
    FWake.Set();
}

void THangWatch::StopDueAt(TClock::time_point Deadline) noexcept {
    {
        std::lock_guard Lock(FMutex);
        FDeadline = Deadline;
    }
    FWake.Set();
}

void THangWatch::WatchRequests(TWaitHandle Requests) noexcept {
    {
        std::lock_guard Lock(FMutex);
        FRequests = Requests;
    }
    FWake.Set();
}

void THangWatch::TellStalls(std::chrono::milliseconds After, TStallNotice Notice) {
    {
        std::lock_guard Lock(FMutex);
        FStallAfter = After;
        FStallNotice = std::move(Notice);
    }
    FWake.Set();
}

bool THangWatch::Due(TClock::time_point Now) const {
    return FRequested || (FDeadline && Now >= *FDeadline);
}

void THangWatch::Run() noexcept {
    try {
        TWaiter Waiter;
        for (;;) {
            std::vector<TWaitHandle> Handles{FWake.Handle()};
            std::optional<TClock::time_point> Until;
            {
                std::lock_guard Lock(FMutex);
                if (FQuit)
                    return;
                if (Due(TClock::now())) {
                    Until = TClock::now() + LookEvery;
                } else {
                    // Until the stop is asked for, nothing to look at: the thread sleeps. The
                    // requests' handle stays ready until the program's thread takes them, so it
                    // is only waited on before a stop is due.
                    Until = FDeadline;
                    if (FStallAfter) {
                        const TClock::time_point Look = TClock::now() + LookForStallsEvery;
                        Until = Until ? std::min(*Until, Look) : Look;
                    }
                    if (FRequests)
                        Handles.push_back(*FRequests);
                }
            }
            const int Ready = Waiter.WaitForAny(Handles, Until);
            if (Ready == 0) {
                FWake.Reset();
            } else if (Ready == 1) {
                std::lock_guard Lock(FMutex);
                FRequested = true;
            }
            bool Watching;
            std::optional<std::chrono::milliseconds> StallAfter;
            {
                std::lock_guard Lock(FMutex);
                if (FQuit)
                    return;
                Watching = Due(TClock::now());
                StallAfter = FStallAfter;
            }
            if (Watching && RescueIfHung())
                return;
            if (!Watching && StallAfter)
                TellStall(*StallAfter);
        }
    } catch (...) {
        // Without its waits the watch cannot watch; the program goes on as it would without it.
    }
}

void THangWatch::TellStall(std::chrono::milliseconds After) {
    const std::optional<TLibraryCalls::TInside> Inside = FCalls.Inside();
    if (!Inside || TClock::now() - Inside->Since < After || FStallTold == Inside->Since)
        return;
    std::unique_lock Held = FCalls.Hold();
    // The same call still, under the hold: the program's thread cannot come back meanwhile.
    const std::optional<TLibraryCalls::TInside> Stalled = FCalls.Inside(Held);
    if (!Stalled || Stalled->Since != Inside->Since)
        return;
    FStallTold = Stalled->Since;
    // Set once by TellStalls, which the look at FStallAfter under the lock came after.
    FStallNotice(*Stalled);
}

bool THangWatch::RescueIfHung() {
    const std::optional<TLibraryCalls::TInside> Inside = FCalls.Inside();
    if (!Inside || TClock::now() - Inside->Since < Limit)
        return false;
    std::unique_lock Held = FCalls.Hold();
    // Looked at again under the hold: the call may have returned meanwhile.
    const std::optional<TLibraryCalls::TInside> Hung = FCalls.Inside(Held);
    if (!Hung || TClock::now() - Hung->Since < Limit)
        return false;
    if (FCalls.Hosted()) {
        // Only the host is held by the library: ended, it gives the program's thread back with a
        // failed call, and the run ends as for a crash of the library. The watch goes on.
        FCalls.EndHost();
        return false;
    }
    FRescue(*Hung);
    // A rescue ends the process; should one return all the same, the program's thread stays
    // held, since what it would come back to has been wound up.
    Held.release();
    return true;
}
