#include "platform/File.h"

#include "platform/SystemError.h"
#include "platform/posix/ShareRecords.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenFlags(const TFileAccess& Access, TFileCreation Creation) {
    int Flags = O_CLOEXEC | O_NOCTTY;
    Flags |= Access.Read && Access.Write ? O_RDWR : Access.Write ? O_WRONLY : O_RDONLY;
    switch (Creation) {
    case TFileCreation::OpenExisting:
        break;
    case TFileCreation::CreateNew:
        Flags |= O_CREAT | O_EXCL;
        break;
    case TFileCreation::OpenAlways:
    case TFileCreation::CreateAlways:
        // Emptying waits until the sharing check has passed: an open that fails must not empty a
        // file that somebody else is still writing.
        Flags |= O_CREAT;
        break;
    }
    return Flags;
}

// What O_TRUNC would have done: empty a regular file (devices and FIFOs are left alone). A
// read-only descriptor cannot truncate, so its file is reopened for writing just for this.
int Truncate(int Fd, const struct stat& Info, bool CanWrite) {
    if (!S_ISREG(Info.st_mode))
        return 0;
    if (CanWrite)
        return ftruncate(Fd, 0) == 0 ? 0 : errno;
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    const int Writer = open(Self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (Writer < 0)
        return errno;
    close(Writer);
    return 0;
}

bool IsFolder(const std::string& Name) {
    struct stat Info {};
    return stat(Name.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// Readies a descriptor that is not a regular file for cancellable writes: an event to wait on
// beside it and, when the descriptor is the file's own, non-blocking writes, since a blocking
// write() to a pipe nobody reads could never be called back. Returns the errno of a failure.
int PrepareChannel(int Fd, bool OwnDescriptor, intptr_t& CancelEvent) {
    if (OwnDescriptor) {
        const int Flags = fcntl(Fd, F_GETFL);
        if (Flags < 0 || fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) != 0)
            return errno;
    }
    const int Event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (Event < 0)
        return errno;
    CancelEvent = Event;
    return 0;
}

} // namespace

bool NameTaken(const std::string& Name) noexcept {
    // lstat, not stat: a symbolic link whose target is missing still occupies the name.
    struct stat Info {};
    return lstat(Name.c_str(), &Info) == 0;
}

TFile::~TFile() {
    if (FHandle >= 0)
        close(int(FHandle));
    if (FCancelEvent >= 0)
        close(int(FCancelEvent));
}

int TFile::Open(const std::string& Name, const TFileAccess& Access,
                TFileCreation Creation) noexcept {
    // A name with a NUL byte would silently open a different, shorter name.
    if (Name.find('\0') != std::string::npos)
        return EINVAL;
    int Fd;
    do
        Fd = open(Name.c_str(), OpenFlags(Access, Creation), 0666);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        // O_EXCL answers a folder with "File exists", which would send the user after the wrong
        // cause (and a replacement that cannot work either).
        const int Code = errno;
        return Code == EEXIST && IsFolder(Name) ? EISDIR : Code;
    }
    struct stat Info {};
    int Code = 0;
    intptr_t CancelEvent = -1;
    if (fstat(Fd, &Info) != 0)
        Code = errno;
    else if (S_ISDIR(Info.st_mode)) // opens for reading here but is no file to stream
        Code = EISDIR;
    else if (ClaimShare(Fd, Access) == TShareClaim::Refused)
        Code = EBUSY;
    else if (Creation == TFileCreation::CreateAlways && S_ISREG(Info.st_mode) && OthersWrite(Fd))
        Code = EWrittenByAnotherRun;
    else if (Creation == TFileCreation::CreateAlways)
        Code = Truncate(Fd, Info, Access.Write);
    if (Code == 0 && !S_ISREG(Info.st_mode))
        Code = PrepareChannel(Fd, true, CancelEvent);
    if (Code != 0) {
        close(Fd);
        return Code;
    }
    FHandle = Fd;
    FRegular = S_ISREG(Info.st_mode);
    FCancelEvent = CancelEvent;
    return 0;
}

int TFile::AdoptDuplicate(int StandardDescriptor) noexcept {
    const int Fd = fcntl(StandardDescriptor, F_DUPFD_CLOEXEC, 0);
    if (Fd < 0)
        return errno;
    struct stat Info {};
    int Code = fstat(Fd, &Info) == 0 ? 0 : errno;
    intptr_t CancelEvent = -1;
    if (Code == 0 && !S_ISREG(Info.st_mode))
        Code = PrepareChannel(Fd, false, CancelEvent);
    if (Code != 0) {
        close(Fd);
        return Code;
    }
    FHandle = Fd;
    FRegular = S_ISREG(Info.st_mode);
    FCancelEvent = CancelEvent;
    return 0;
}

bool TFile::IsOpen() const noexcept {
    return FHandle >= 0;
}

int64_t TFile::Read(void* Buffer, size_t Count) noexcept {
    ssize_t Done;
    do
        Done = read(int(FHandle), Buffer, Count);
    while (Done < 0 && errno == EINTR);
    return Done;
}

int64_t TFile::Write(const void* Buffer, size_t Count) noexcept {
    ssize_t Done;
    do
        Done = write(int(FHandle), Buffer, Count);
    while (Done < 0 && errno == EINTR);
    return Done;
}

int64_t TFile::Seek(int64_t Offset, TSeekOrigin Origin) noexcept {
    const int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
                       : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    return lseek(int(FHandle), off_t(Offset), Whence);
}

int TFile::SetEnd() noexcept {
    const off_t Here = lseek(int(FHandle), 0, SEEK_CUR);
    if (Here < 0)
        return errno;
    int Result;
    do
        Result = ftruncate(int(FHandle), Here);
    while (Result != 0 && errno == EINTR);
    return Result == 0 ? 0 : errno;
}

int TFile::WriteAll(const char* Data, size_t Size, size_t& Done) noexcept {
    Done = 0;
    const int Fd = int(FHandle);
    while (Done < Size) {
        if (Cancelled())
            return ECANCELED;
        const ssize_t Written = write(Fd, Data + Done, Size - Done);
        if (Written > 0) {
            // A file near a limit takes what fits; the next write() says why it takes no more.
            Done += size_t(Written);
            continue;
        }
        if (Written == 0)
            return EIO; // no progress and no reason: never retry forever
        if (errno == EINTR)
            continue;
        if (FRegular || (errno != EAGAIN && errno != EWOULDBLOCK))
            return errno;
        pollfd Waits[2] = {{Fd, POLLOUT, 0}, {int(FCancelEvent), POLLIN, 0}};
        while (poll(Waits, 2, -1) < 0) {
            if (errno != EINTR)
                return errno;
        }
        if (Waits[1].revents != 0)
            return ECANCELED;
        // Room, or an error or hang-up of the other end: the next write() tells which.
    }
    return 0;
}

void TFile::Cancel() noexcept {
    FCancelled.store(true, std::memory_order_release);
    if (FCancelEvent >= 0) {
        const uint64_t One = 1;
        [[maybe_unused]] const ssize_t Ignored = write(int(FCancelEvent), &One, sizeof One);
    }
}
