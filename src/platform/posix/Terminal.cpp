/*
 * Terminal queries and output on POSIX descriptors; binary mode and attaching to a parent console
 * need nothing here.
 */
#include "platform/Terminal.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(int Descriptor) noexcept {
    return isatty(Descriptor) == 1;
}

int TerminalColumns(int Descriptor) noexcept {
    winsize Size{};
    // Zero when the descriptor is not a terminal or the ioctl fails.
    return ioctl(Descriptor, TIOCGWINSZ, &Size) == 0 ? int(Size.ws_col) : 0;
}

void SetBinaryMode(int) noexcept {}

void WriteAll(int Descriptor, std::string_view Bytes) noexcept {
    size_t Done = 0;
    // Writes until all bytes are out, retrying after signals; any other failure drops the rest
    // without a report.
    while (Done < Bytes.size()) {
        const ssize_t Written = write(Descriptor, Bytes.data() + Done, Bytes.size() - Done);
        if (Written > 0)
            Done += static_cast<size_t>(Written);
        else if (Written < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

void UseParentConsole() noexcept {}
