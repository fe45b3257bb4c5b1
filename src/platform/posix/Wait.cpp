/*
 * Waits on several descriptors at once with ppoll, and provides a wake event built on an eventfd
 * that can be set to interrupt such a wait. Handles are descriptors here, and WaitForAny reports
 * the first ready one by its index.
 */
#include "platform/Wait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

TWakeEvent::TWakeEvent() {
    // Non-blocking, so Reset on an event that is not set returns at once instead of hanging.
    FHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FHandle < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

TWakeEvent::~TWakeEvent() {
    close(int(FHandle));
}

void TWakeEvent::Set() noexcept {
    const uint64_t One = 1;
    // Adds one to the counter, which makes the descriptor readable; a failed write is ignored.
    [[maybe_unused]] const ssize_t Ignored = write(int(FHandle), &One, sizeof One);
}

void TWakeEvent::Reset() noexcept {
    uint64_t Count;
    // An eventfd read returns and clears the whole counter, so one Reset undoes several Sets.
    [[maybe_unused]] const ssize_t Ignored = read(int(FHandle), &Count, sizeof Count);
}

TWaiter::TWaiter() = default;

TWaiter::~TWaiter() = default;

int TWaiter::WaitForAny(std::span<const TWaitHandle> Handles, std::optional<TTimePoint> Until) {
    using namespace std::chrono;
    std::vector<pollfd> Waits;
    Waits.reserve(Handles.size());
    for (const TWaitHandle Handle : Handles)
        Waits.push_back({int(Handle), POLLIN, 0});
    for (;;) {
        timespec Timeout{};
        // The timeout is worked out again from the deadline on every pass, so retries after EINTR
        // do not lengthen the wait, and a past deadline becomes zero, a plain check. For example,
        // 1.25 s left gives 1 s and 250000000 ns.
        if (Until) {
            const auto Left =
                std::max(*Until - steady_clock::now(), steady_clock::duration::zero());
            const auto Seconds = duration_cast<seconds>(Left);
            Timeout = {time_t(Seconds.count()),
                       long(duration_cast<nanoseconds>(Left - Seconds).count())};
        }
        const int Ready = ppoll(Waits.data(), Waits.size(), Until ? &Timeout : nullptr, nullptr);
        if (Ready > 0) {
            // The lowest index with any event wins, so earlier handles take priority.
            for (size_t I = 0; I < Waits.size(); ++I)
                if (Waits[I].revents != 0)
                    return int(I);
        }
        // -1 means the deadline passed with nothing ready.
        if (Ready == 0)
            return -1;
        if (Ready < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "ppoll");
    }
}
