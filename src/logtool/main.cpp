// questrovia-log: the log reader from a shell. Everything but the process's own surroundings
// (its standard streams) is in LogToolMain.

#include "logtool/LogToolMain.h"
#include "platform/Terminal.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    // The bytes of a cut pass through unchanged, and a log on standard input is read as it is.
    SetBinaryMode(0);
    SetBinaryMode(1);
    TLogToolIO IO;
    IO.Out = [](std::string_view Bytes) { std::fwrite(Bytes.data(), 1, Bytes.size(), stdout); };
    IO.Err = [](std::string_view Bytes) {
        std::fwrite(Bytes.data(), 1, Bytes.size(), stderr);
        std::fflush(stderr);
    };
    IO.ErrIsTerminal = IsTerminal(StandardError);
    IO.StandardInput = [] { return std::make_unique<TFileSource>("standard input", true); };
    int Status = LogToolMain(std::vector<std::string>(argv, argv + argc), IO);
    // Output that did not reach its reader (a full disk behind a redirection) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("questrovia-log: cannot write to standard output\n", stderr);
        if (Status == 0)
            Status = 3;
    }
    return Status;
}
