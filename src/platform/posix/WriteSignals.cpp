#include "platform/WriteSignals.h"

#include <csignal>
#include <pthread.h>

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void BlockWriteSignalsOnThisThread() noexcept {
    // Blocked, they stay pending on this thread harmlessly and the write() fails instead.
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGPIPE);
    sigaddset(&Signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}
