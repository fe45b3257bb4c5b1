#pragma once

// questrovia-record as a child process of a test, in a folder of its own, for the suites that
// run the program as a user does.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef RECORDER_PATH
#error "RECORDER_PATH must name the questrovia-record program"
#endif

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// The recorder in a directory of its own, its standard output where the test wants it and its
// standard error on a pipe; killed if still running at the end.
class TRecorder {
  public:
    // Wrapper, when given, is a program and its arguments that run the recorder (strace).
    TRecorder(const std::filesystem::path& Dir, const std::vector<std::string>& Args,
              int Output = -1, const std::vector<std::string>& Environment = {},
              const std::vector<int>& IgnoredSignals = {},
              const std::vector<std::string>& Wrapper = {}) {
        int Errors[2];
        if (pipe2(Errors, O_CLOEXEC) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            // A process group of its own, as a shell gives a job: a signal to the group reaches
            // what the recorder started, as Ctrl+C at a terminal would, and never the test.
            setpgid(0, 0);
            if (chdir(Dir.c_str()) != 0)
                _exit(126);
            if (Output >= 0)
                dup2(Output, STDOUT_FILENO);
            dup2(Errors[1], STDERR_FILENO);
            for (const std::string& Setting : Environment)
                putenv(const_cast<char*>(Setting.c_str()));
            // As nohup, or a shell starting a job in the background, leaves them.
            for (const int Signal : IgnoredSignals)
                std::signal(Signal, SIG_IGN);
            std::vector<char*> Argv;
            for (const std::string& Arg : Wrapper)
                Argv.push_back(const_cast<char*>(Arg.c_str()));
            Argv.push_back(const_cast<char*>(RECORDER_PATH));
            for (const std::string& Arg : Args)
                Argv.push_back(const_cast<char*>(Arg.c_str()));
            Argv.push_back(nullptr);
            if (Wrapper.empty())
                execv(RECORDER_PATH, Argv.data());
            else
                execvp(Argv[0], Argv.data());
            _exit(127);
        }
        close(Errors[1]);
        FErrors = Errors[0];
    }
    ~TRecorder() {
        if (FPid > 0 && !FStatus) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FErrors >= 0)
            close(FErrors);
    }

    // Reads standard error until a line equal to Line (or only starting with it, with Prefix),
    // or its end; whether the line came.
    bool WaitForLine(const std::string& Line, bool Prefix = false) {
        std::string Current;
        char C;
        while (read(FErrors, &C, 1) == 1) {
            FMessages += C;
            if (C != '\n') {
                Current += C;
                continue;
            }
            if (Current == Line || (Prefix && Current.starts_with(Line)))
                return true;
            Current.clear();
        }
        return false;
    }
    void Signal(int Number) const { kill(FPid, Number); }
    // To the recorder and everything in its process group, as Ctrl+C at a terminal does.
    void SignalGroup(int Number) const { kill(-FPid, Number); }
    // The exit status once the program has ended within Limit; nothing when it was killed by a
    // signal or is still running. Standard error is read to its end meanwhile.
    std::optional<int> Wait(std::chrono::milliseconds Limit) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (!FStatus && std::chrono::steady_clock::now() < Deadline) {
            int Status = 0;
            if (waitpid(FPid, &Status, WNOHANG) == FPid)
                FStatus = Status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!FStatus || !WIFEXITED(*FStatus))
            return std::nullopt;
        char Buffer[4096];
        for (ssize_t Count; (Count = read(FErrors, Buffer, sizeof Buffer)) > 0;)
            FMessages.append(Buffer, size_t(Count));
        return WEXITSTATUS(*FStatus);
    }
    // Standard error as read so far.
    const std::string& Messages() const { return FMessages; }
    bool Started() const { return FPid > 0; }

  private:
    pid_t FPid = -1;
    int FErrors = -1;
    std::string FMessages;
    std::optional<int> FStatus;
};
