#include "SignalPipe.h"

#include "Exceptions.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the one TSignalPipe, for the handler; -1 when there is none.
std::atomic<int> GSignalWrite{-1};

void OnSignal(int Signal) {
    const int SavedErrno = errno;
    const int Fd = GSignalWrite.load(std::memory_order_relaxed);
    if (Fd >= 0) {
        const unsigned char Byte = static_cast<unsigned char>(Signal);
        // A full pipe loses only repeats of signals that are waiting to be read anyway.
        [[maybe_unused]] const ssize_t Ignored = write(Fd, &Byte, 1);
    }
    errno = SavedErrno;
}

} // namespace

TSignalPipe::TSignalPipe(std::initializer_list<int> Signals) : FSignals(Signals) {
    int Ends[2];
    if (pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception("Cannot create the pipe for signals", errno);
    FRead = Ends[0];
    FWrite = Ends[1];
    int Expected = -1;
    if (!GSignalWrite.compare_exchange_strong(Expected, FWrite)) {
        close(FRead);
        close(FWrite);
        throw Exception("Signals are already being watched");
    }
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    FPrevious.resize(FSignals.size());
    for (size_t I = 0; I < FSignals.size(); ++I) {
        // A signal that the process was started with ignored (nohup, a job in the background of
        // a script) stays ignored: whoever started it asked for exactly that.
        sigaction(FSignals[I], nullptr, &FPrevious[I]);
        if (FPrevious[I].sa_handler != SIG_IGN)
            sigaction(FSignals[I], &Action, nullptr);
    }
}

TSignalPipe::~TSignalPipe() {
    for (size_t I = 0; I < FSignals.size(); ++I)
        sigaction(FSignals[I], &FPrevious[I], nullptr);
    GSignalWrite.store(-1);
    close(FRead);
    close(FWrite);
}

std::vector<int> TSignalPipe::Take() {
    std::vector<int> Taken;
    unsigned char Bytes[64];
    for (;;) {
        const ssize_t Count = read(FRead, Bytes, sizeof Bytes);
        if (Count > 0) {
            Taken.insert(Taken.end(), Bytes, Bytes + Count);
            continue;
        }
        if (Count < 0 && errno == EINTR)
            continue;
        return Taken;
    }
}

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
