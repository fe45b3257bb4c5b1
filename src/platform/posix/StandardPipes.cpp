/*
 * Moves the process's standard input and output onto private descriptors for a pipe-based
 * exchange, then points descriptors 0 and 1 elsewhere. Stray reads and prints from other code then
 * cannot corrupt the stream. Each TPipeEnd owns one such descriptor and reads or writes whole
 * buffers, retrying when a signal interrupts.
 */
#include "platform/StandardPipes.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

TPipeEnd::~TPipeEnd() {
    if (FHandle >= 0)
        close(int(FHandle));
}

// Loops until Count bytes arrive; end of input or an error stops early, so a return below Count
// means the stream ended or failed.
size_t TPipeEnd::Read(void* Bytes, size_t Count) noexcept {
    char* Next = static_cast<char*>(Bytes);
    size_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = read(int(FHandle), Next + Done, Count - Done);
        if (Got > 0)
            Done += size_t(Got);
        else if (Got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return Done;
}

// Returns false on any error or zero-byte write; bytes already written stay written.
bool TPipeEnd::Write(const void* Bytes, size_t Count) noexcept {
    const char* Next = static_cast<const char*>(Bytes);
    while (Count > 0) {
        const ssize_t Wrote = write(int(FHandle), Next, Count);
        if (Wrote > 0) {
            Next += Wrote;
            Count -= size_t(Wrote);
        } else if (Wrote < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

TStandardPipes TakeStandardPipes() {
    // Duplicated to 3 or above with close-on-exec, so the copies never land on 0, 1 or 2 and
    // children do not inherit them.
    const int In = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (In < 0)
        throw std::system_error(errno, std::generic_category(), "standard input");
    // Wrapped at once, so a later throw closes it.
    TPipeEnd InEnd(In);
    const int Out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (Out < 0)
        throw std::system_error(errno, std::generic_category(), "standard output");
    TPipeEnd OutEnd(Out);

    const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (Null < 0)
        throw std::system_error(errno, std::generic_category(), "/dev/null");
    // From here on, reads of standard input see end of file at once.
    dup2(Null, STDIN_FILENO);
    // Stray output goes to standard error, where it cannot mix into the pipe; if that fails,
    // /dev/null takes it.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        dup2(Null, STDOUT_FILENO);
    close(Null);
    return {std::move(InEnd), std::move(OutEnd)};
}
