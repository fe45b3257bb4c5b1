#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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

} // namespace

TChildProcess::~TChildProcess() {
    Release();
}

void TChildProcess::Release() noexcept {
    // A child left running is reaped by nobody until this process ends; that is the price of
    // never holding the recording up for an upload that hangs.
    FHandle = -1;
}

int TChildProcess::Start(const std::string& Program,
                         const std::vector<std::string>& Arguments) noexcept {
    try {
        std::vector<char*> Argv;
        Argv.push_back(const_cast<char*>(Program.c_str()));
        for (const std::string& Argument : Arguments)
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        Argv.push_back(nullptr);

        TSpawnSetup Setup;
        if (const int Code = posix_spawn_file_actions_init(&Setup.Actions))
            return Code;
        Setup.HaveActions = true;
        if (const int Code = posix_spawn_file_actions_addopen(&Setup.Actions, STDIN_FILENO,
                                                              "/dev/null", O_RDONLY, 0))
            return Code;
        if (const int Code = posix_spawnattr_init(&Setup.Attributes))
            return Code;
        Setup.HaveAttributes = true;
        // This program ignores or blocks the signals of a failed write for its own sake (a
        // closed output must not end it); a command run from it gets them as a shell would
        // give them.
        sigset_t Defaults, None;
        sigemptyset(&Defaults);
        sigaddset(&Defaults, SIGPIPE);
        sigaddset(&Defaults, SIGXFSZ);
        sigemptyset(&None);
        posix_spawnattr_setsigdefault(&Setup.Attributes, &Defaults);
        posix_spawnattr_setsigmask(&Setup.Attributes, &None);
        // A group of its own, led by the child: the terminal's SIGINT for this program's group
        // does not reach it.
        posix_spawnattr_setpgroup(&Setup.Attributes, 0);
        posix_spawnattr_setflags(&Setup.Attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETPGROUP);

        pid_t Pid = -1;
        if (const int Code = posix_spawnp(&Pid, Program.c_str(), &Setup.Actions, &Setup.Attributes,
                                          Argv.data(), environ))
            return Code;
        FHandle = Pid;
        FEnded = FSignalled = false;
        FExitCode = 0;
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

bool TChildProcess::Running() noexcept {
    if (FHandle < 0 || FEnded)
        return false;
    int Status = 0;
    const pid_t Done = waitpid(pid_t(FHandle), &Status, WNOHANG);
    if (Done == 0)
        return true;
    FEnded = true;
    if (Done < 0) {
        // Reaped by somebody else (or never ours): nothing can be told of how it went.
        FSignalled = true;
        FExitCode = 0;
    } else if (WIFSIGNALED(Status)) {
        FSignalled = true;
        FExitCode = static_cast<unsigned long>(WTERMSIG(Status));
    } else {
        FExitCode = static_cast<unsigned long>(WEXITSTATUS(Status));
    }
    return false;
}

bool TChildProcess::Wait() noexcept {
    if (FHandle < 0)
        return false;
    while (!FEnded) {
        int Status = 0;
        const pid_t Done = waitpid(pid_t(FHandle), &Status, 0);
        if (Done < 0 && errno == EINTR)
            continue;
        FEnded = true;
        if (Done < 0) {
            FSignalled = true;
            return false;
        }
        FSignalled = WIFSIGNALED(Status);
        FExitCode = static_cast<unsigned long>(FSignalled ? WTERMSIG(Status) : WEXITSTATUS(Status));
    }
    return true;
}

std::string TChildProcess::Outcome() const {
    if (!FEnded)
        return "still running";
    if (FSignalled)
        return FExitCode == 0 ? "ended unseen" : "killed by signal " + std::to_string(FExitCode);
    return "exit status " + std::to_string(FExitCode);
}
