#include "platform/StopRequests.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <windows.h>

struct TStopRequests::TState {
    HANDLE Ready = nullptr;    // set while requests wait to be taken
    HANDLE Finished = nullptr; // set once the program has stopped: a closing console may go on
    std::mutex Mutex;
    std::vector<int> Pending; // guarded by Mutex
};

namespace {

// The one instance, for the console's handler, which runs on a thread of its own.
std::atomic<TStopRequests::TState*> GState{nullptr};

// How long a closing console (or an ending session) is held up while the program stops and
// closes its log; Windows itself gives a closing console no more than about five seconds.
constexpr DWORD FinishLimitMs = 20000;

BOOL WINAPI OnConsoleEvent(DWORD Type) {
    TStopRequests::TState* State = GState.load();
    if (!State)
        return FALSE;
    {
        std::lock_guard Lock(State->Mutex);
        State->Pending.push_back(int(Type));
    }
    SetEvent(State->Ready);
    // These end the process as soon as the handler returns: the program is given the time to
    // stop the run and close its log first.
    if (Type == CTRL_CLOSE_EVENT || Type == CTRL_LOGOFF_EVENT || Type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(State->Finished, FinishLimitMs);
    return TRUE;
}

} // namespace

TStopRequests::TStopRequests() : FState(new TState) {
    FState->Ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FState->Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TState* Expected = nullptr;
    const bool Own =
        FState->Ready && FState->Finished && GState.compare_exchange_strong(Expected, FState);
    if (!Own || !SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        const DWORD Code = Own ? GetLastError() : ERROR_BUSY;
        if (Own)
            GState.store(nullptr);
        if (FState->Ready)
            CloseHandle(FState->Ready);
        if (FState->Finished)
            CloseHandle(FState->Finished);
        delete FState;
        throw std::system_error(int(Code), std::system_category(),
                                "Cannot watch the console's requests to stop");
    }
}

TStopRequests::~TStopRequests() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    // A handler still waiting may go on: the program has stopped.
    SetEvent(FState->Finished);
    GState.store(nullptr);
    // The handles stay with a handler that may still be running; the process is ending anyway
    // when this instance goes, and a second instance gets its own.
}

TWaitHandle TStopRequests::Handle() const noexcept {
    return reinterpret_cast<TWaitHandle>(FState->Ready);
}

std::vector<int> TStopRequests::Take() {
    std::vector<int> Taken;
    std::lock_guard Lock(FState->Mutex);
    Taken.swap(FState->Pending);
    ResetEvent(FState->Ready);
    return Taken;
}

const char* StopRequestsHelp() noexcept {
    return "Ctrl+C, Ctrl+Break, closing its console window, logging off and shutting down\n"
           "stop it.\n";
}
