/*
 * Ends the process when a device library call hangs after a stop: it works out when the hung call
 * began, lets the log be saved and closed, tells one line, then exits.
 */
#include "run/HangRescue.h"

#include "core/LogNaming.h"
#include "run/ExitStatus.h"
#include "run/RunMessages.h"

#include <cstdlib>
#include <optional>

void RescueHungRun(TAcquisition& Acquisition, const TLibraryCalls::TInside& Hung,
                   const std::function<void()>& Saving,
                   const std::function<void(const std::string& Line)>& Tell) {
    using namespace std::chrono;
    const auto Ago = TLibraryCalls::TClock::now() - Hung.Since;
    // The call's local start time comes from its steady-clock age: a call 7.5 s old gives the
    // wall-clock time 7.5 s before now.
    const std::tm CalledAt =
        LocalTimeAt(system_clock::now() - duration_cast<system_clock::duration>(Ago));
    // Told of only when the run kept one: the line then says what the file holds.
    const bool Logged = Acquisition.LogThread() != nullptr || Acquisition.LogClosing();
    if (Saving)
        Saving();
    Acquisition.CloseLogWithoutDevice(RescueLogLimit);
    Tell(HungCallLine(Hung.Function, CalledAt, duration<double>(Ago).count(),
                      Logged ? std::optional(Acquisition.LogOutcome()) : std::nullopt,
                      Acquisition.RowsWritten()));
    // std::_Exit runs no destructors or atexit handlers; the process ends with the program's
    // thread still inside the library.
    std::_Exit(static_cast<int>(TExitStatus::LibraryHung));
}
