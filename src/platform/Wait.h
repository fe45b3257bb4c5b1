#pragma once

// Waiting for several things at once, the way each system does it: descriptors and poll() on
// POSIX, event handles and WaitForMultipleObjects on Windows, where a waitable timer also keeps
// a short period (the recorder's 15 ms read) from being rounded up to the system tick.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

// A descriptor on POSIX (ready when readable), a HANDLE on Windows (ready when signalled).
using TWaitHandle = intptr_t;

// An event that any thread may set; it stays set until reset.
class TWakeEvent {
  public:
    TWakeEvent(); // raises std::system_error when the system has none to give
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    void Set() noexcept;
    void Reset() noexcept;
    TWaitHandle Handle() const noexcept { return FHandle; }

  private:
    TWaitHandle FHandle = -1;
};

// Waits with a timer of its own, for one thread at a time.
class TWaiter {
  public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    TWaiter(); // raises std::system_error when no timer can be had
    ~TWaiter();
    TWaiter(const TWaiter&) = delete;
    TWaiter& operator=(const TWaiter&) = delete;

    // Waits until one of Handles is ready or Until has passed (without Until, for as long as it
    // takes). Returns the index of a ready handle, or -1 once Until has passed. Nothing is taken
    // from the handles.
    int WaitForAny(std::span<const TWaitHandle> Handles, std::optional<TTimePoint> Until);

  private:
    TWaitHandle FTimer = -1;
};
