#include "platform/posix/ShareRecords.h"

#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// Four marks, each a range of bytes at 2^62 and above: no file ever grows that far, so the locks
// can never get in the way of real byte-range locking on the file's contents.
enum TMark { mReading, mWriting, mDenyReading, mDenyWriting };

constexpr off_t MarkBase = off_t(1) << 62;
constexpr off_t MarkSpan = off_t(1) << 16;
// A read lock needs a descriptor open for reading, so a write-only opener can mark itself only
// with a write lock, and write locks exclude each other: each write-only opener takes a byte of
// its own among these.
constexpr off_t WriterSlots = 4096;

off_t MarkStart(TMark Mark) {
    return MarkBase + Mark * MarkSpan;
}

enum class TResult { Done, Busy, Unsupported };

TResult SetLock(int Fd, short Type, off_t Start) {
    struct flock Lock {};
    Lock.l_type = Type;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = Start;
    Lock.l_len = 1;
    if (fcntl(Fd, F_OFD_SETLK, &Lock) == 0)
        return TResult::Done;
    return errno == EAGAIN || errno == EACCES ? TResult::Busy : TResult::Unsupported;
}

TResult Claim(int Fd, bool CanRead, TMark Mark) {
    if (CanRead)
        return SetLock(Fd, F_RDLCK, MarkStart(Mark));
    for (off_t Slot = 1; Slot <= WriterSlots; ++Slot) {
        const TResult Result = SetLock(Fd, F_WRLCK, MarkStart(Mark) + Slot);
        if (Result != TResult::Busy)
            return Result;
    }
    return TResult::Busy;
}

// Whether another open file description holds any byte of Mark; locks of Fd's own description
// never count as a conflict.
TResult HeldByOthers(int Fd, TMark Mark) {
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = MarkStart(Mark);
    Lock.l_len = WriterSlots + 1;
    if (fcntl(Fd, F_OFD_GETLK, &Lock) != 0)
        return TResult::Unsupported;
    return Lock.l_type == F_UNLCK ? TResult::Done : TResult::Busy;
}

} // namespace

TShareClaim ClaimShare(int Fd, const TFileAccess& Access) noexcept {
    const bool CanRead = Access.Read;
    const bool Marks[] = {Access.Read, Access.Write, !Access.OthersMayRead, !Access.OthersMayWrite};
    // Claiming before checking closes the gap between two openers that check at the same moment:
    // whichever checks last sees the other's marks. Both may then fail, but never both succeed.
    for (int Mark = mReading; Mark <= mDenyWriting; ++Mark) {
        if (!Marks[Mark])
            continue;
        const TResult Result = Claim(Fd, CanRead, TMark(Mark));
        if (Result == TResult::Unsupported)
            return TShareClaim::Granted;
        if (Result == TResult::Busy)
            return TShareClaim::Refused;
    }
    // Each mark of this opener conflicts with the opposite mark of the others.
    const TMark Opposite[] = {mDenyReading, mDenyWriting, mReading, mWriting};
    for (int Mark = mReading; Mark <= mDenyWriting; ++Mark) {
        if (!Marks[Mark])
            continue;
        const TResult Result = HeldByOthers(Fd, Opposite[Mark]);
        if (Result == TResult::Unsupported)
            return TShareClaim::Granted;
        if (Result == TResult::Busy)
            return TShareClaim::Refused;
    }
    return TShareClaim::Granted;
}

bool OthersWrite(int Fd) noexcept {
    return HeldByOthers(Fd, mWriting) == TResult::Busy;
}
