#pragma once

// A helper program that serves this one over two pipes: what is sent here reaches the child's
// standard input, what the child writes to its standard output comes back. Unlike a command run
// with TChildProcess (ChildProcess.h), which is left to itself, this child is held on a short
// leash:
// - it is started from the path given and nowhere else: never looked for along PATH, never in
//   the current folder (a path without a folder is refused with EINVAL);
// - its environment is exactly the variables the caller names, and it inherits no handle but its
//   three standard ones (standard error is this program's, or the null device when there is
//   none): a library in it cannot write into this program's files or reach its other children;
// - every transfer waits at most until a deadline, so a child that hangs never holds the caller's
//   thread, and Kill ends it from any thread, after which a pending transfer sees the pipe close;
// - how it ended is told in the system's terms: a signal on Linux ("killed by signal 11
//   (SIGSEGV)"), an exception code on Windows ("exception 0xC0000005").
// It runs in a process group of its own, so a Ctrl+C at the terminal leaves it to this program
// to end.
//
// The pipes are anonymous pipes on POSIX. Windows' anonymous pipes cannot be read with a
// deadline, so there the program's end is the one instance of a duplex pipe created for this
// child under a random name, refusing remote clients, with the user's default security, and
// opened for the child at once (so nobody else can open it); the child gets it as both its
// standard input and output.
//
// Destroying it ends a child still running (killed, then waited for): a server that outlived its
// client would hold the device. To let the child finish by itself first, CloseInput and WaitEnd.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the child is given of the environment: nothing but these.
struct TChildEnvironment {
    // Variables passed on from this process with their values, where they are set.
    std::vector<std::string> Inherited;
    // "NAME=value" entries set for the child.
    std::vector<std::string> Set;
};

// The variables a program and the libraries it loads need from the environment to run at all: on
// Linux the loader's LD_LIBRARY_PATH (a library's own dependencies may be found through it) and
// the sanitizer runtimes' settings; on Windows SystemRoot, windir, SystemDrive, PATH (where a
// DLL's dependencies are found), TEMP and TMP.
std::vector<std::string> EssentialEnvironmentNames();

// The names of this process's environment variables that begin with Prefix (case matters), in no
// particular order: the variables a program passes on to a helper by a naming rule of its own.
std::vector<std::string> EnvironmentNamesStartingWith(const std::string& Prefix);

class TPipedChild {
  public:
    using TTimePoint = std::chrono::steady_clock::time_point;
    enum class TTransfer { Done, Closed, TimedOut };

    TPipedChild() = default;
    ~TPipedChild();
    TPipedChild(const TPipedChild&) = delete;
    TPipedChild& operator=(const TPipedChild&) = delete;

    // Starts Program (a path) with Arguments after its own name. Returns 0, or the errno of the
    // failure (ENOENT: no such program; EACCES: not executable; EINVAL: no folder in the path).
    // Once per object.
    int Start(const std::string& Program, const std::vector<std::string>& Arguments,
              const TChildEnvironment& Environment) noexcept;

    // Writes all Count bytes, or reads exactly Count, before Until. Closed: the child's end has
    // gone (it ended, or closed its standard input or output); TimedOut: Until passed first, and
    // part of the bytes may have gone. One thread at a time.
    TTransfer Send(const void* Bytes, size_t Count, TTimePoint Until) noexcept;
    TTransfer Receive(void* Bytes, size_t Count, TTimePoint Until) noexcept;
    // Closes this program's sending end: the child reads the end of its input.
    void CloseInput() noexcept;

    // Ends the child at once (SIGKILL; TerminateProcess). Safe from any thread, also while
    // another is in Send, Receive or WaitEnd.
    void Kill() noexcept;
    // Waits until the child has ended or Until has passed; true once it has ended (and has been
    // reaped).
    bool WaitEnd(TTimePoint Until) noexcept;
    // Once it has ended: how, in the system's terms: "exit status 3", "killed by signal 11
    // (SIGSEGV)", "exception 0xC0000005".
    std::string Ending() const;

  private:
    void CloseAll() noexcept;

    // Guards the process's handle between Kill on another thread and the reaping in WaitEnd.
    std::mutex FMutex;
    intptr_t FProcess = -1;   // the process id (POSIX), the process handle (Windows)
    intptr_t FProcessFd = -1; // a pidfd on Linux, to signal and wait for exactly this process
    intptr_t FToChild = -1, FFromChild = -1; // on Windows one duplex handle, held in FToChild
    intptr_t FIoEvent = -1;                  // Windows: the event of the overlapped transfers
    bool FEnded = false;
    bool FSignalled = false;
    unsigned long FCode = 0; // exit status, signal number, or Windows' exit code
};
