/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes on a self-pipe, so the program can wait on the read
 * end among its other handles and learn which signals arrived. The handler only writes the signal
 * number as one byte to the write end published in a global. Only one instance may exist at a
 * time: the constructor claims the global and installs the handlers, and the destructor restores
 * the previous handlers before closing the pipe.
 */
#include "platform/StopRequests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};

// The write end of the one instance's pipe, for the handler; -1 when there is none.
std::atomic<int> GSignalWrite{-1};

void OnSignal(int Signal) {
    // The write in the handler may change errno, which the interrupted code could be about to
    // read.
    const int SavedErrno = errno;
    const int Fd = GSignalWrite.load(std::memory_order_relaxed);
    if (Fd >= 0) {
        // Signal numbers fit in a byte, so Take gets them back unchanged.
        const unsigned char Byte = static_cast<unsigned char>(Signal);
        // A full pipe loses only repeats of signals that are waiting to be read anyway.
        [[maybe_unused]] const ssize_t Ignored = write(Fd, &Byte, 1);
    }
    errno = SavedErrno;
}

} // namespace

struct TStopRequests::TState {
    int Read = -1;
    int Write = -1;
    struct sigaction Previous[std::size(Watched)];
};

TStopRequests::TStopRequests() : FState(new TState) {
    int Ends[2];
    // Both ends are non-blocking: the handler never stalls on a full pipe, and Take stops when the
    // pipe is empty instead of waiting.
    if (pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int Code = errno;
        delete FState;
        throw std::system_error(Code, std::generic_category(),
                                "Cannot create the pipe for signals");
    }
    FState->Read = Ends[0];
    FState->Write = Ends[1];
    int Expected = -1;
    // Claims the single global slot only if no other instance holds it; the pipe exists first, so
    // the handler never sees a half-made one.
    if (!GSignalWrite.compare_exchange_strong(Expected, FState->Write)) {
        close(Ends[0]);
        close(Ends[1]);
        delete FState;
        throw std::system_error(EBUSY, std::generic_category(),
                                "Signals are already being watched");
    }
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    // SA_RESTART lets most interrupted system calls resume instead of failing with EINTR.
    Action.sa_flags = SA_RESTART;
    for (size_t I = 0; I < std::size(Watched); ++I) {
        // The previous handling of each signal is saved, so the destructor can restore it.
        sigaction(Watched[I], nullptr, &FState->Previous[I]);
        // A signal ignored at start, as under nohup, stays ignored.
        if (FState->Previous[I].sa_handler != SIG_IGN)
            sigaction(Watched[I], &Action, nullptr);
    }
}

TStopRequests::~TStopRequests() {
    // The handlers go back first, so no signal writes to the pipe after it is closed.
    for (size_t I = 0; I < std::size(Watched); ++I)
        sigaction(Watched[I], &FState->Previous[I], nullptr);
    GSignalWrite.store(-1);
    close(FState->Read);
    close(FState->Write);
    delete FState;
}

TWaitHandle TStopRequests::Handle() const noexcept {
    return FState->Read;
}

std::vector<int> TStopRequests::Take() {
    std::vector<int> Taken;
    unsigned char Bytes[64];
    for (;;) {
        // Drains everything queued; an empty pipe gives -1 with EAGAIN, which ends the loop, as do
        // any other error and zero.
        const ssize_t Count = read(FState->Read, Bytes, sizeof Bytes);
        if (Count > 0) {
            Taken.insert(Taken.end(), Bytes, Bytes + Count);
            continue;
        }
        if (Count < 0 && errno == EINTR)
            continue;
        return Taken;
    }
}

const char* StopRequestsHelp() noexcept {
    return "SIGINT (Ctrl+C), SIGTERM and SIGHUP stop it. A signal the program was started\n"
           "with ignored (nohup) stays ignored.\n";
}
