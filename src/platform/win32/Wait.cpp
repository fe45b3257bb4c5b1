#include "platform/Wait.h"

#include <algorithm>
#include <system_error>
#include <vector>
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

[[noreturn]] void Raise(const char* What) {
    throw std::system_error(int(GetLastError()), std::system_category(), What);
}

} // namespace

TWakeEvent::TWakeEvent() {
    const HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!Event)
        Raise("CreateEvent");
    FHandle = reinterpret_cast<TWaitHandle>(Event);
}

TWakeEvent::~TWakeEvent() {
    CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

void TWakeEvent::Set() noexcept {
    SetEvent(reinterpret_cast<HANDLE>(FHandle));
}

void TWakeEvent::Reset() noexcept {
    ResetEvent(reinterpret_cast<HANDLE>(FHandle));
}

TWaiter::TWaiter() {
    // The high-resolution timer keeps a 15 ms period from being rounded up to the system's
    // timer tick (15.6 ms by default, longer on some machines); where the system has none, the
    // plain one serves.
    HANDLE Timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (!Timer)
        Timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    if (!Timer)
        Raise("CreateWaitableTimer");
    FTimer = reinterpret_cast<TWaitHandle>(Timer);
}

TWaiter::~TWaiter() {
    CloseHandle(reinterpret_cast<HANDLE>(FTimer));
}

int TWaiter::WaitForAny(std::span<const TWaitHandle> Handles, std::optional<TTimePoint> Until) {
    using namespace std::chrono;
    std::vector<HANDLE> Waits;
    for (const TWaitHandle Handle : Handles)
        Waits.push_back(reinterpret_cast<HANDLE>(Handle));
    if (Until) {
        const auto Left = std::max(*Until - steady_clock::now(), steady_clock::duration::zero());
        // Relative, in units of 100 ns: a change of the wall clock does not move it.
        LARGE_INTEGER Due;
        Due.QuadPart = -std::max<long long>(1, duration_cast<nanoseconds>(Left).count() / 100);
        if (!SetWaitableTimer(reinterpret_cast<HANDLE>(FTimer), &Due, 0, nullptr, nullptr, FALSE))
            Raise("SetWaitableTimer");
        Waits.push_back(reinterpret_cast<HANDLE>(FTimer));
    }
    const DWORD Result = WaitForMultipleObjects(DWORD(Waits.size()), Waits.data(), FALSE, INFINITE);
    if (Result == WAIT_FAILED)
        Raise("WaitForMultipleObjects");
    const DWORD Index = Result - WAIT_OBJECT_0;
    if (Index < Handles.size())
        return int(Index);
    return -1;
}
