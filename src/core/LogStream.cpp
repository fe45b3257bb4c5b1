#include "LogStream.h"

#include "Exceptions.h"
#include "ShareLock.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t RightsMask = 0x0003;
constexpr uint16_t SharingMask = 0x0070;
constexpr uint16_t CreationMask = 0x3000;
constexpr uint16_t CreateBit = 0x1000;

TShareAccess DecodeAccess(uint16_t Mode) {
    TShareAccess Access;
    switch (Mode & RightsMask) {
    case 0:
        Access.Read = true;
        break;
    case 1:
        Access.Write = true;
        break;
    default:
        Access.Read = Access.Write = true;
        break;
    }
    switch (Mode & SharingMask) {
    case 0x00:
    case 0x10:
        break;
    case 0x20:
        Access.OthersMayRead = true;
        break;
    case 0x30:
        Access.OthersMayWrite = true;
        break;
    default:
        Access.OthersMayRead = Access.OthersMayWrite = true;
        break;
    }
    return Access;
}

int OpenFlags(const TShareAccess& Access, uint16_t Mode) {
    int Flags = O_CLOEXEC | O_NOCTTY;
    Flags |= Access.Read && Access.Write ? O_RDWR : Access.Write ? O_WRONLY : O_RDONLY;
    switch (Mode & CreationMask) {
    case 0x1000:
        Flags |= O_CREAT | O_EXCL;
        break;
    case 0x2000:
    case 0x3000:
        // Truncation waits until the sharing check has passed: an open that fails must not
        // empty a file that somebody else is still writing.
        Flags |= O_CREAT;
        break;
    }
    return Flags;
}

// What O_TRUNC would have done: empty a regular file (devices and FIFOs are left alone). A
// read-only descriptor cannot truncate, so its file is reopened for writing just for this.
bool Truncate(int Fd, const struct stat& Info, bool CanWrite) {
    if (!S_ISREG(Info.st_mode))
        return true;
    if (CanWrite)
        return ftruncate(Fd, 0) == 0;
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    const int Writer = open(Self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (Writer < 0)
        return false;
    close(Writer);
    return true;
}

[[noreturn]] void RaiseOpenFailure(const std::string& FileName, uint16_t Mode) {
    if (Mode & CreateBit)
        throw EFCreateError("Cannot create file " + FileName);
    throw EFOpenError("Cannot open file " + FileName);
}

std::string SystemMessage(int Code) {
    char Buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(Code, Buffer, sizeof Buffer);
}

} // namespace

TLogStream::TLogStream(const std::string& FileName, uint16_t Mode) {
    FHandle = -1;
    if (Mode == 0xFFFF)
        Mode = 0x1022;
    const TShareAccess Access = DecodeAccess(Mode);
    // A name with a NUL byte would silently open a different, shorter name.
    if (FileName.find('\0') != std::string::npos)
        RaiseOpenFailure(FileName, Mode);
    int Fd;
    do
        Fd = open(FileName.c_str(), OpenFlags(Access, Mode), 0666);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        RaiseOpenFailure(FileName, Mode);
    // A directory opens for reading here but is no file to stream.
    struct stat Info {};
    if (fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode) || !ClaimShare(Fd, Access) ||
        ((Mode & CreationMask) == 0x3000 && !Truncate(Fd, Info, Access.Write))) {
        close(Fd);
        RaiseOpenFailure(FileName, Mode);
    }
    FHandle = Fd;
}

TLogStream::~TLogStream() {
    if (FHandle != -1)
        close(FHandle);
}

int32_t TLogStream::Read(void* Buffer, int32_t Count) {
    if (Count < 0)
        return 0;
    ssize_t Done;
    do
        Done = read(FHandle, Buffer, size_t(Count));
    while (Done < 0 && errno == EINTR);
    return Done < 0 ? 0 : int32_t(Done);
}

int32_t TLogStream::Write(const void* Buffer, int32_t Count) {
    if (Count < 0)
        return 0;
    ssize_t Done;
    do
        Done = write(FHandle, Buffer, size_t(Count));
    while (Done < 0 && errno == EINTR);
    return Done < 0 ? 0 : int32_t(Done);
}

int32_t TLogStream::Seek(int32_t Offset, uint16_t Origin) {
    int Whence;
    switch (Origin) {
    case soBeginning:
        Whence = SEEK_SET;
        break;
    case soCurrent:
        Whence = SEEK_CUR;
        break;
    case soEnd:
        Whence = SEEK_END;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    const off_t Old = lseek(FHandle, 0, SEEK_CUR);
    const off_t New = lseek(FHandle, Offset, Whence);
    if (New < 0)
        return -1;
    if (New > INT32_MAX) {
        // A position that a 32-bit result cannot tell is a failed move: go back to where it was.
        lseek(FHandle, Old, SEEK_SET);
        errno = EOVERFLOW;
        return -1;
    }
    return int32_t(New);
}

void TLogStream::SetSize(int32_t NewSize) {
    // Setting the end at whatever position a failed seek left would cut the file in the wrong
    // place, so a failed seek is reported like a failed truncation.
    bool Done = Seek(NewSize, soBeginning) >= 0;
    if (Done) {
        do
            Done = ftruncate(FHandle, NewSize) == 0;
        while (!Done && errno == EINTR);
    }
    if (!Done) {
        const int Code = errno;
        if (Code == 0)
            throw EWin32Error("A Win32 API function failed");
        throw EWin32Error("Win32 Error.  Code: " + std::to_string(Code) + ".\n" +
                          SystemMessage(Code));
    }
}

void TLogStream::WriteString(const std::string& Text) {
    if (Text.size() > size_t(INT32_MAX))
        throw EWriteError("Stream write error");
    WriteBuffer(Text.data(), int32_t(Text.size()));
}
