#pragma once

// Another program started with a list of arguments, each reaching it exactly as given: no shell,
// no expansion, no quoting to get wrong (posix_spawn on POSIX; CreateProcessW on Windows, with
// the command line built so that the child's runtime splits it back into the same arguments).
// The child's standard input is the null device; its output and error are the program's own.
// It runs in a process group of its own (CREATE_NEW_PROCESS_GROUP on Windows), so that a Ctrl+C
// at the terminal, which goes to the whole foreground group, stops this program and leaves the
// child to finish its work.

#include <string>
#include <vector>

class TChildProcess {
  public:
    TChildProcess() = default;
    // Neither waits for the child nor ends it: a command that is still running goes on alone.
    ~TChildProcess();
    TChildProcess(TChildProcess&& Other) noexcept { Take(Other); }
    TChildProcess& operator=(TChildProcess&& Other) noexcept {
        if (this != &Other) {
            Release();
            Take(Other);
        }
        return *this;
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts Program (a path, or a bare name looked for along PATH) with Arguments after its own
    // name. Returns 0, or the errno of the failure (ENOENT: no such program; EACCES: not
    // executable).
    int Start(const std::string& Program, const std::vector<std::string>& Arguments) noexcept;
    // Whether it is still running; looks without waiting, and once it has ended notes how.
    bool Running() noexcept;
    // Waits for it to end; false when it could not be waited for.
    bool Wait() noexcept;
    // Once it has ended: whether it exited with status 0, and how it ended in words ("exit
    // status 3", "killed by signal 9").
    bool Succeeded() const noexcept { return FEnded && FExitCode == 0 && !FSignalled; }
    std::string Outcome() const;

  private:
    // Lets go of the child: never waits for it, never ends it.
    void Release() noexcept;
    void Take(TChildProcess& Other) noexcept {
        FHandle = Other.FHandle;
        FEnded = Other.FEnded;
        FSignalled = Other.FSignalled;
        FExitCode = Other.FExitCode;
        Other.FHandle = -1;
    }

    intptr_t FHandle = -1; // the process id on POSIX, the process handle on Windows
    bool FEnded = false;
    bool FSignalled = false;
    unsigned long FExitCode = 0; // or the signal's number
};
