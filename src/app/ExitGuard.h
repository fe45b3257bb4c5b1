#pragma once

// When the display connection breaks (a logout, a crashed X server), Qt ends the process with
// exit() from inside the event loop: no window closes and no destructor of main's objects runs.
// The guard's exit hook still ends the device's acquisition and gives the log writer a bounded
// time to write what is queued, so a lost display costs no recorded scan.
//
// Its one piece of global state is the acquisition to look after, which an exit hook can reach in
// no other way.

#include "run/Acquisition.h"

#include <chrono>

class TExitGuard {
  public:
    // How long the hook waits for the log before it gives up on the rest.
    static constexpr std::chrono::seconds Limit{5};

    // Guards Acquisition until this guard is destroyed; only one guard at a time.
    explicit TExitGuard(TAcquisition& Acquisition);
    ~TExitGuard();
    TExitGuard(const TExitGuard&) = delete;
    TExitGuard& operator=(const TExitGuard&) = delete;
};
