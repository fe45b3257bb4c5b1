/*
 * Starts a program as a Windows child process and follows it through its process handle. Start
 * builds a command line that the child splits back into the given arguments and launches it with
 * input from NUL and the parent's output and error streams. Running checks once and records the
 * exit code when the child has ended, Wait blocks until then, and Outcome describes what was
 * recorded. Errors come back as errno values, and Release drops the handle without stopping the
 * child.
 */
#include "platform/ChildProcess.h"

#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <cerrno>
#include <windows.h>

TChildProcess::~TChildProcess() {
    Release();
}

void TChildProcess::Release() noexcept {
    // Closing the handle leaves the process running.
    if (FHandle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
}

int TChildProcess::Start(const std::string& Program,
                         const std::vector<std::string>& Arguments) noexcept {
    try {
        std::wstring Line = CommandLineOf(Program, Arguments);
        // The NUL handle must be inheritable for the child to receive it as its standard input.
        SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE Null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &Inheritable, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW Startup{};
        Startup.cb = sizeof Startup;
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdInput = Null;
        Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION Process{};
        // A group of its own: the console's Ctrl+C for this program does not reach it.
        const BOOL Started =
            CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                           nullptr, nullptr, &Startup, &Process);
        // Read before CloseHandle below can overwrite the last error.
        const DWORD Error = GetLastError();
        // Closed whether or not the start worked, since a started child already holds its own
        // copy.
        if (Null != INVALID_HANDLE_VALUE)
            CloseHandle(Null);
        if (!Started)
            return ErrnoFromWin32(Error);
        // Only the process handle is kept; the thread handle is not needed.
        CloseHandle(Process.hThread);
        // An earlier child's handle is dropped only after the new start succeeds, so a failed
        // start leaves the previous child tracked.
        Release();
        FHandle = reinterpret_cast<intptr_t>(Process.hProcess);
        FEnded = FSignalled = false;
        FExitCode = 0;
        return 0;
    } catch (...) {
        // Any exception, such as an allocation failure while building the command line, is
        // reported as ENOMEM.
        return ENOMEM;
    }
}

bool TChildProcess::Running() noexcept {
    if (FHandle == -1 || FEnded)
        return false;
    const HANDLE Process = reinterpret_cast<HANDLE>(FHandle);
    // A zero timeout only checks whether the process has ended.
    if (WaitForSingleObject(Process, 0) == WAIT_TIMEOUT)
        return true;
    DWORD Code = 0;
    FEnded = true;
    // If the exit code cannot be read, the ending is recorded as unseen.
    FSignalled = !GetExitCodeProcess(Process, &Code);
    FExitCode = Code;
    return false;
}

bool TChildProcess::Wait() noexcept {
    if (FHandle == -1)
        return false;
    // A child already seen to have ended is not waited on again.
    if (!FEnded &&
        WaitForSingleObject(reinterpret_cast<HANDLE>(FHandle), INFINITE) != WAIT_OBJECT_0)
        return false;
    // Records the exit code the same way a poll does.
    Running();
    return true;
}

std::string TChildProcess::Outcome() const {
    if (!FEnded)
        return "still running";
    if (FSignalled)
        return "ended unseen";
    return "exit status " + std::to_string(FExitCode);
}
