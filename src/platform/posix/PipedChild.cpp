/*
 * Runs a program as a child whose standard input and output are pipes to this process, and moves
 * bytes through them against deadlines. Start spawns it with default signal handling, its own
 * process group, only the chosen environment and no descriptors beyond the standard three, then
 * makes both parent ends non-blocking. Send and Receive loop over write and read, waiting in ppoll
 * when a pipe is not ready. Kill and WaitEnd share a mutex over the process state and prefer a
 * pidfd to the bare id; the destructor kills and reaps a child still running before closing every
 * descriptor.
 */
#include "platform/PipedChild.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using TTimePoint = TPipedChild::TTimePoint;

// The rest of the time until Until for ppoll; null (no limit) for the far future.
const timespec* Remaining(TTimePoint Until, timespec& Timeout) {
    using namespace std::chrono;
    if (Until == TTimePoint::max())
        return nullptr;
    // A deadline already past clamps to zero, so ppoll only checks readiness instead of getting a
    // negative time.
    const auto Left = std::max(Until - steady_clock::now(), steady_clock::duration::zero());
    const auto Whole = duration_cast<seconds>(Left);
    // Example: 1.25 s left splits into 1 second and 250000000 nanoseconds, the timespec form ppoll
    // takes.
    Timeout = {time_t(Whole.count()), long(duration_cast<nanoseconds>(Left - Whole).count())};
    return &Timeout;
}

// Waits until Fd is ready for Events; false once Until has passed.
bool Ready(int Fd, short Events, TTimePoint Until) {
    pollfd Wait{Fd, Events, 0};
    for (;;) {
        timespec Timeout;
        const int Got = ppoll(&Wait, 1, Remaining(Until, Timeout), nullptr);
        // On EINTR the loop recomputes what is left, so a signal never stretches the deadline.
        if (Got > 0)
            return true;
        if (Got == 0)
            return false;
        if (errno != EINTR)
            return true; // the transfer itself will tell what is wrong
    }
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end this whole program:
// held back on this thread for the write, and taken back if the write raised it.
class TSigpipeHeld {
  public:
    TSigpipeHeld() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        sigset_t Pending;
        sigpending(&Pending);
        // Remembered so that a SIGPIPE already pending before this write is left alone, not
        // swallowed.
        FWasPending = sigismember(&Pending, SIGPIPE) == 1;
        // Blocked on this thread only: a SIGPIPE raised by the write stays pending instead of
        // being delivered.
        pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    ~TSigpipeHeld() {
        // Consumed before the old mask returns, since unblocking with it still pending would
        // deliver it; the zero timeout keeps sigtimedwait from ever waiting.
        if (FRaised && !FWasPending) {
            const timespec Now{0, 0};
            while (sigtimedwait(&FPipe, nullptr, &Now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    void Raised() noexcept { FRaised = true; }

  private:
    sigset_t FPipe, FOld;
    bool FWasPending = false, FRaised = false;
};

// The file actions and attributes of one spawn, released whatever happens.
struct TSpawnSetup {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    bool HaveActions = false, HaveAttributes = false;
    ~TSpawnSetup() {
        if (HaveActions)
            posix_spawn_file_actions_destroy(&Actions);
        if (HaveAttributes)
            posix_spawnattr_destroy(&Attributes);
    }
};

void CloseFd(intptr_t& Fd) noexcept {
    if (Fd >= 0)
        close(int(Fd));
    Fd = -1;
}

std::string SignalName(unsigned long Number) {
    // sigabbrev_np gives the name without its SIG prefix, or null for an unknown number: 9 gives
    // "KILL", shown as "SIGKILL".
    const char* Short = sigabbrev_np(int(Number));
    return Short ? std::string("SIG") + Short : "an unknown signal";
}

} // namespace

// A child still running is killed and reaped with no time limit, so none is left unreaped; the
// descriptors go last.
TPipedChild::~TPipedChild() {
    if (FProcess >= 0 && !FEnded) {
        Kill();
        WaitEnd(TTimePoint::max());
    }
    CloseAll();
}

void TPipedChild::CloseAll() noexcept {
    CloseFd(FToChild);
    CloseFd(FFromChild);
    CloseFd(FProcessFd);
}

int TPipedChild::Start(const std::string& Program, const std::vector<std::string>& Arguments,
                       const TChildEnvironment& Environment) noexcept {
    // Only one child per object: Start is refused while one is held.
    if (FProcess >= 0)
        return EBUSY;
    // posix_spawn does not search PATH, so a name without '/' would be taken relative to the
    // current folder; it is refused instead.
    if (Program.find('/') == std::string::npos)
        return EINVAL;
    try {
        std::vector<char*> Argv;
        Argv.push_back(const_cast<char*>(Program.c_str()));
        for (const std::string& Argument : Arguments)
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        Argv.push_back(nullptr);

        // The environment is built from scratch: each inherited name set here is copied with its
        // current value, names unset here are skipped, and the Set entries follow as they are.
        std::vector<std::string> Entries;
        for (const std::string& Name : Environment.Inherited)
            if (const char* Value = std::getenv(Name.c_str()))
                Entries.push_back(Name + "=" + Value);
        Entries.insert(Entries.end(), Environment.Set.begin(), Environment.Set.end());
        // Envp points into Entries, which must not grow after this loop or the pointers would
        // dangle.
        std::vector<char*> Envp;
        for (std::string& Entry : Entries)
            Envp.push_back(Entry.data());
        Envp.push_back(nullptr);

        // Close-on-exec from the start: another child started meanwhile by another thread must
        // not inherit an end, or the pipe would never be seen to close.
        int ToChild[2], FromChild[2];
        if (pipe2(ToChild, O_CLOEXEC) != 0)
            return errno;
        if (pipe2(FromChild, O_CLOEXEC) != 0) {
            const int Code = errno;
            close(ToChild[0]);
            close(ToChild[1]);
            return Code;
        }
        // The parent keeps the write end of the input pipe and the read end of the output pipe.
        FToChild = ToChild[1];
        FFromChild = FromChild[0];
        // The child's ends are closed in the parent right after the spawn, so end-of-file shows
        // once the child's copies close.
        intptr_t ChildIn = ToChild[0], ChildOut = FromChild[1];

        TSpawnSetup Setup;
        int Code = posix_spawn_file_actions_init(&Setup.Actions);
        Setup.HaveActions = Code == 0;
        if (Code == 0)
            Code = posix_spawn_file_actions_adddup2(&Setup.Actions, int(ChildIn), STDIN_FILENO);
        if (Code == 0)
            Code = posix_spawn_file_actions_adddup2(&Setup.Actions, int(ChildOut), STDOUT_FILENO);
        // Nothing beyond its standard three, whatever this program holds open without
        // close-on-exec.
        if (Code == 0)
            Code = posix_spawn_file_actions_addclosefrom_np(&Setup.Actions, 3);
        if (Code == 0)
            Code = posix_spawnattr_init(&Setup.Attributes);
        Setup.HaveAttributes = Code == 0;
        if (Code == 0) {
            // Every signal with its default action and none blocked, whatever this program set
            // for itself; a group of its own.
            sigset_t All, None;
            sigfillset(&All);
            sigemptyset(&None);
            posix_spawnattr_setsigdefault(&Setup.Attributes, &All);
            posix_spawnattr_setsigmask(&Setup.Attributes, &None);
            // Group 0 makes the child lead a new group named by its own pid, so a terminal's
            // Ctrl+C to this program's group skips it.
            posix_spawnattr_setpgroup(&Setup.Attributes, 0);
            // Without these flags the spawn would ignore the three settings above.
            Code = posix_spawnattr_setflags(&Setup.Attributes, POSIX_SPAWN_SETSIGDEF |
                                                                   POSIX_SPAWN_SETSIGMASK |
                                                                   POSIX_SPAWN_SETPGROUP);
        }
        pid_t Pid = -1;
        if (Code == 0)
            Code = posix_spawn(&Pid, Program.c_str(), &Setup.Actions, &Setup.Attributes,
                               Argv.data(), Envp.data());
        // Closed whether the spawn succeeded or not.
        CloseFd(ChildIn);
        CloseFd(ChildOut);
        // On failure the parent's ends go too; Code is the errno number a spawn function returned.
        if (Code != 0) {
            CloseAll();
            return Code;
        }
        FProcess = Pid;
        FEnded = FSignalled = false;
        FCode = 0;
        // Signalled and waited for through a pidfd, which can never name another process that
        // reused the id; where the kernel has none, by the id.
        FProcessFd = syscall(SYS_pidfd_open, Pid, 0);
        // O_CLOEXEC is a descriptor flag, not a status flag, so replacing the status flags with
        // O_NONBLOCK keeps it; non-blocking ends turn a full or empty pipe into EAGAIN and a wait
        // with a deadline.
        fcntl(int(FToChild), F_SETFL, O_NONBLOCK);
        fcntl(int(FFromChild), F_SETFL, O_NONBLOCK);
        return 0;
    } catch (...) {
        // A failed allocation in the vectors or strings lands here as ENOMEM.
        CloseAll();
        return ENOMEM;
    }
}

TPipedChild::TTransfer TPipedChild::Send(const void* Bytes, size_t Count,
                                         TTimePoint Until) noexcept {
    if (FToChild < 0)
        return TTransfer::Closed;
    // Held for the whole loop, so every write in it runs with SIGPIPE blocked.
    TSigpipeHeld Held;
    const char* Next = static_cast<const char*>(Bytes);
    // A pipe may take part of a buffer; each pass goes on where the last stopped: 100 bytes taken
    // as 64 then 36 leave Count at 0.
    while (Count > 0) {
        const ssize_t Wrote = write(int(FToChild), Next, Count);
        if (Wrote > 0) {
            Next += Wrote;
            Count -= size_t(Wrote);
        } else if (Wrote < 0 && errno == EAGAIN) {
            // Full pipe: waits for room until the deadline; bytes already written stay written on
            // TimedOut.
            if (!Ready(int(FToChild), POLLOUT, Until))
                return TTransfer::TimedOut;
        } else if (Wrote < 0 && errno == EINTR) {
            continue;
        } else {
            // EPIPE means the reader has gone and this write raised SIGPIPE, which the holder then
            // takes back; every other error ends as Closed too.
            if (errno == EPIPE)
                Held.Raised();
            return TTransfer::Closed;
        }
    }
    return TTransfer::Done;
}

TPipedChild::TTransfer TPipedChild::Receive(void* Bytes, size_t Count, TTimePoint Until) noexcept {
    if (FFromChild < 0)
        return TTransfer::Closed;
    char* Next = static_cast<char*>(Bytes);
    while (Count > 0) {
        // A read of 0 is end-of-file and ends as Closed; a partly filled buffer is reported only
        // as Closed.
        const ssize_t Got = read(int(FFromChild), Next, Count);
        if (Got > 0) {
            Next += Got;
            Count -= size_t(Got);
        } else if (Got < 0 && errno == EAGAIN) {
            if (!Ready(int(FFromChild), POLLIN, Until))
                return TTransfer::TimedOut;
        } else if (Got < 0 && errno == EINTR) {
            continue;
        } else {
            return TTransfer::Closed;
        }
    }
    return TTransfer::Done;
}

// Closing the write end lets the child read end-of-file on its standard input.
void TPipedChild::CloseInput() noexcept {
    CloseFd(FToChild);
}

void TPipedChild::Kill() noexcept {
    // Under WaitEnd's mutex: once the child is reaped and FEnded set, no signal can reach a
    // process that reused its id.
    std::lock_guard Lock(FMutex);
    if (FProcess < 0 || FEnded)
        return;
    // The pidfd is tried first; with none, or when that call fails, the bare id is signalled.
    if (FProcessFd < 0 || syscall(SYS_pidfd_send_signal, int(FProcessFd), SIGKILL, nullptr, 0) != 0)
        kill(pid_t(FProcess), SIGKILL);
}

bool TPipedChild::WaitEnd(TTimePoint Until) noexcept {
    for (;;) {
        {
            std::lock_guard Lock(FMutex);
            if (FProcess < 0)
                return false;
            if (FEnded)
                return true;
            int Status = 0;
            // WNOHANG never blocks, so the mutex is never held while waiting.
            const pid_t Done = waitpid(pid_t(FProcess), &Status, WNOHANG);
            if (Done == pid_t(FProcess)) {
                FEnded = true;
                // Example: a child killed by SIGKILL leaves FSignalled true and FCode 9; one that
                // called exit(3) leaves false and 3.
                FSignalled = WIFSIGNALED(Status);
                FCode =
                    static_cast<unsigned long>(FSignalled ? WTERMSIG(Status) : WEXITSTATUS(Status));
                return true;
            }
            // A result of 0 means still running and EINTR just repeats the pass; any other failure
            // means the child is gone from this process's view.
            if (Done < 0 && errno != EINTR) {
                // Reaped by somebody else: nothing can be told of how it went.
                FEnded = FSignalled = true;
                FCode = 0;
                return true;
            }
        }
        // The deadline is checked with the mutex released, so Kill is never held up by the wait.
        if (std::chrono::steady_clock::now() >= Until)
            return false;
        // Ready's answer is ignored: the next waitpid tells whether the child ended, and the
        // deadline check ends the loop.
        if (FProcessFd >= 0) {
            // Readable once the process has ended.
            Ready(int(FProcessFd), POLLIN, Until);
        } else {
            // No pidfd from this kernel: looked at every millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

std::string TPipedChild::Ending() const {
    if (!FEnded)
        return "still running";
    // FSignalled with FCode 0 marks a child reaped elsewhere, since no signal has number 0.
    if (FSignalled)
        return FCode == 0
                   ? "ended unseen"
                   : "killed by signal " + std::to_string(FCode) + " (" + SignalName(FCode) + ")";
    return "exit status " + std::to_string(FCode);
}

std::vector<std::string> EssentialEnvironmentNames() {
    // The dynamic loader's library path and the address, undefined-behavior, leak and thread
    // sanitizers' options.
    return {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"};
}

std::vector<std::string> EnvironmentNamesStartingWith(const std::string& Prefix) {
    std::vector<std::string> Names;
    // Walks environ directly and skips an entry without '='; with Prefix "APP_", "APP_MODE=2"
    // yields "APP_MODE".
    for (char** Entry = environ; Entry && *Entry; ++Entry) {
        const std::string_view Text(*Entry);
        const size_t Equals = Text.find('=');
        if (Equals != std::string_view::npos && Text.substr(0, Equals).starts_with(Prefix))
            Names.emplace_back(Text.substr(0, Equals));
    }
    return Names;
}
