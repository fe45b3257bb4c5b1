/*
 * Keeps the guarded acquisition in an atomic pointer, which an exit hook registered once per
 * process takes and stops, waiting at most Limit.
 */
#include "app/ExitGuard.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<TAcquisition*> GGuarded{nullptr};

void StopAtExit() {
    if (TAcquisition* Acquisition = GGuarded.exchange(nullptr))
        Acquisition->StopAndClose(TExitGuard::Limit);
}

} // namespace

TExitGuard::TExitGuard(TAcquisition& Acquisition) {
    static const bool Registered = std::atexit(StopAtExit) == 0;
    (void)Registered;
    GGuarded.store(&Acquisition);
}

TExitGuard::~TExitGuard() {
    GGuarded.store(nullptr);
}
