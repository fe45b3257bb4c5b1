#include "LogStream.h"

#include "Exceptions.h"
#include "ShareLock.h"
#include "SystemError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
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

[[noreturn]] void RaiseOpenFailure(const std::string& FileName, uint16_t Mode, int Code) {
    if (Mode & CreateBit)
        throw EFCreateError("Cannot create file " + FileName, Code);
    throw EFOpenError("Cannot open file " + FileName, Code);
}

// Readies a descriptor that is not a regular file for cancellable writes: an event to wait on
// beside it and, when the descriptor is the stream's own, non-blocking writes, since a blocking
// write() to a pipe nobody reads could never be called back. Returns the errno of a failure.
int PrepareChannel(int Fd, bool OwnDescriptor, int& CancelEvent) {
    if (OwnDescriptor) {
        const int Flags = fcntl(Fd, F_GETFL);
        if (Flags < 0 || fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) != 0)
            return errno;
    }
    CancelEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return CancelEvent < 0 ? errno : 0;
}

[[noreturn]] void RaiseWriteError(int Code) {
    throw EWriteError("Stream write error", Code);
}

} // namespace

TLogStream::TLogStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
    FHandle = -1;
    if (Mode == 0xFFFF)
        Mode = 0x1022;
    const TShareAccess Access = DecodeAccess(Mode);
    // A name with a NUL byte would silently open a different, shorter name.
    if (FileName.find('\0') != std::string::npos)
        RaiseOpenFailure(FileName, Mode, EINVAL);
    int Fd;
    do
        Fd = open(FileName.c_str(), OpenFlags(Access, Mode), 0666);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        RaiseOpenFailure(FileName, Mode, errno);
    struct stat Info {};
    int Code = 0;
    if (fstat(Fd, &Info) != 0)
        Code = errno;
    else if (S_ISDIR(Info.st_mode)) // opens for reading here but is no file to stream
        Code = EISDIR;
    else if (!ClaimShare(Fd, Access))
        Code = EBUSY;
    else if ((Mode & CreationMask) == 0x3000 && !Truncate(Fd, Info, Access.Write))
        Code = errno;
    else if (!S_ISREG(Info.st_mode))
        Code = PrepareChannel(Fd, true, FCancelEvent);
    if (Code != 0) {
        if (FCancelEvent >= 0)
            close(FCancelEvent);
        close(Fd);
        RaiseOpenFailure(FileName, Mode, Code);
    }
    FHandle = Fd;
    FRegular = S_ISREG(Info.st_mode);
}

TLogStream::TLogStream(TAdoptDescriptor, int Fd, std::string Name) : FFileName(std::move(Name)) {
    struct stat Info {};
    int Code = Fd < 0 ? EBADF : 0;
    if (Code == 0 && fstat(Fd, &Info) != 0)
        Code = errno;
    if (Code == 0 && !S_ISREG(Info.st_mode))
        Code = PrepareChannel(Fd, false, FCancelEvent);
    if (Code != 0) {
        if (Code != EBADF)
            close(Fd);
        throw EFOpenError("Cannot open file " + FFileName, Code);
    }
    FHandle = Fd;
    FRegular = S_ISREG(Info.st_mode);
}

TLogStream::~TLogStream() {
    if (FHandle != -1)
        close(FHandle);
    if (FCancelEvent != -1)
        close(FCancelEvent);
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
        throw EWin32Error(
            "Win32 Error.  Code: " + std::to_string(Code) + ".\n" + SystemErrorText(Code), Code);
    }
}

void TLogStream::WriteString(const std::string& Text) {
    if (FCancelled.load(std::memory_order_acquire))
        RaiseWriteError(ECANCELED);
    if (Text.empty())
        return;
    if (FRegular)
        WriteToFile(Text.data(), Text.size());
    else
        WriteToChannel(Text.data(), Text.size());
}

void TLogStream::WriteToFile(const char* Data, size_t Size) {
    size_t Done = 0;
    int Code = 0;
    while (Code == 0 && Done < Size) {
        const ssize_t Written = write(FHandle, Data + Done, Size - Done);
        if (Written > 0) {
            // A file near a limit takes what fits; the next write() says why it takes no more.
            Done += size_t(Written);
            if (Done < Size && FCancelled.load(std::memory_order_acquire))
                Code = ECANCELED;
        } else if (Written == 0) {
            Code = EIO; // no progress and no reason: never retry forever
        } else if (errno != EINTR) {
            Code = errno;
        }
    }
    if (Code == 0)
        return;
    if (Done > 0) {
        // The text began Done bytes before the position (also with O_APPEND, where the position
        // follows the end), so the normal path needs no extra system call to know where.
        const off_t End = lseek(FHandle, 0, SEEK_CUR);
        if (End >= off_t(Done)) {
            const off_t Start = End - off_t(Done);
            int Result;
            do
                Result = ftruncate(FHandle, Start);
            while (Result != 0 && errno == EINTR);
            lseek(FHandle, Start, SEEK_SET);
        }
    }
    RaiseWriteError(Code);
}

void TLogStream::WriteToChannel(const char* Data, size_t Size) {
    size_t Done = 0;
    while (Done < Size) {
        if (FCancelled.load(std::memory_order_acquire))
            RaiseWriteError(ECANCELED);
        const ssize_t Written = write(FHandle, Data + Done, Size - Done);
        if (Written > 0) {
            Done += size_t(Written);
            continue;
        }
        if (Written == 0)
            RaiseWriteError(EIO);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            RaiseWriteError(errno);
        pollfd Waits[2] = {{FHandle, POLLOUT, 0}, {FCancelEvent, POLLIN, 0}};
        while (poll(Waits, 2, -1) < 0) {
            if (errno != EINTR)
                RaiseWriteError(errno);
        }
        if (Waits[1].revents != 0)
            RaiseWriteError(ECANCELED);
        // Room, or an error or hang-up of the other end: the next write() tells which.
    }
}

void TLogStream::Cancel() noexcept {
    FCancelled.store(true, std::memory_order_release);
    if (FCancelEvent >= 0) {
        const uint64_t One = 1;
        [[maybe_unused]] const ssize_t Ignored = write(FCancelEvent, &One, sizeof One);
    }
}
