/*
 * Reads a named file or the standard input through a POSIX descriptor, remembering whether it owns
 * that descriptor and whether positioned reads are possible. Open and OpenStandardInput each close
 * any earlier descriptor first. Size and ReadAt work only on regular files, while Read reads in
 * sequence from anything. Errors come back as errno values, with zero meaning success.
 */
#include "platform/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Descriptor(intptr_t Handle) {
    return static_cast<int>(Handle);
}

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

void TReadOnlyFile::Close() noexcept {
    // Standard input is never owned, so it is not closed here; the fields are reset either way, so
    // IsOpen turns false.
    if (FHandle >= 0 && FOwned)
        close(Descriptor(FHandle));
    FHandle = -1;
    FOwned = false;
    FSeekable = false;
}

int TReadOnlyFile::Open(const std::string& Name) noexcept {
    Close();
    // A name with a NUL byte would silently open a different, shorter name.
    if (Name.find('\0') != std::string::npos)
        return EINVAL;
    // A plain O_RDONLY takes no lock of any kind, so no writer can be held up by this reader.
    int Fd;
    // Retried on EINTR, so a signal that arrives during a slow open, such as on a FIFO, does not
    // look like a failure.
    do
        Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        return errno;
    struct stat Info {};
    // Directories open read-only without error, so they are refused here. When fstat fails, Info
    // stays zeroed and S_ISDIR is false, so the errno of fstat is reported, captured before close
    // can change it.
    if (fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode)) {
        const int Code = S_ISDIR(Info.st_mode) ? EISDIR : errno;
        close(Fd);
        return Code;
    }
    FHandle = Fd;
    FOwned = true;
    // Only regular files are seekable; pipes, terminals and devices are left to the sequential
    // Read.
    FSeekable = S_ISREG(Info.st_mode);
    return 0;
}

int TReadOnlyFile::OpenStandardInput() noexcept {
    Close();
    struct stat Info {};
    if (fstat(STDIN_FILENO, &Info) != 0)
        return errno;
    if (S_ISDIR(Info.st_mode))
        return EISDIR;
    FHandle = STDIN_FILENO;
    // FOwned stays false after Close, so neither Close nor the destructor closes descriptor 0.
    FSeekable = S_ISREG(Info.st_mode);
    return 0;
}

bool TReadOnlyFile::IsOpen() const noexcept {
    return FHandle >= 0;
}

int TReadOnlyFile::Size(uint64_t& Bytes) const noexcept {
    if (!FSeekable)
        return ESPIPE;
    struct stat Info {};
    if (fstat(Descriptor(FHandle), &Info) != 0)
        return errno;
    Bytes = static_cast<uint64_t>(Info.st_size);
    return 0;
}

int TReadOnlyFile::ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const noexcept {
    Got = 0;
    if (!FSeekable)
        return ESPIPE;
    // pread may return fewer bytes than asked, so the loop goes on from Offset + Got until Count
    // is reached or a zero read marks the end. For example, a Count of 100 asked for 50 bytes
    // before the end gives Got 50 and a result of 0.
    while (Got < Count) {
        const ssize_t Read =
            pread(Descriptor(FHandle), Buffer + Got, Count - Got, static_cast<off_t>(Offset + Got));
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read < 0)
            return errno;
        if (Read == 0)
            break;
        Got += static_cast<size_t>(Read);
    }
    return 0;
}

int TReadOnlyFile::Read(char* Buffer, size_t Count, size_t& Got) noexcept {
    Got = 0;
    for (;;) {
        // A single read: a Got of zero means end of input, and a short count is not retried,
        // unlike ReadAt.
        const ssize_t Read = read(Descriptor(FHandle), Buffer, Count);
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read < 0)
            return errno;
        Got = static_cast<size_t>(Read);
        return 0;
    }
}
