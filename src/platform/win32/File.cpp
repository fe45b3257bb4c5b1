#include "platform/File.h"

#include "platform/SystemError.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace {

// Each writer of this program holds one byte among these, locked for as long as its handle is
// open, far beyond any real file size: Windows' own sharing lets a second writer in (the log's
// sharing allows writing) and would let it empty the file, so an open that would empty one looks
// here first. Locks belong to a handle, so two handles in one process tell each other apart too.
constexpr ULONGLONG WriterBase = 1ULL << 62;
constexpr DWORD WriterSlots = 64;

OVERLAPPED At(ULONGLONG Offset) {
    OVERLAPPED Where{};
    Where.Offset = DWORD(Offset & 0xFFFFFFFF);
    Where.OffsetHigh = DWORD(Offset >> 32);
    return Where;
}

bool TryLock(HANDLE Handle, ULONGLONG Offset) {
    OVERLAPPED Where = At(Offset);
    return LockFileEx(Handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &Where) != 0;
}

void Unlock(HANDLE Handle, ULONGLONG Offset) {
    OVERLAPPED Where = At(Offset);
    UnlockFileEx(Handle, 0, 1, 0, &Where);
}

// Takes a writer's byte for Handle; -1 when none is free (or the file system has no locks).
int ClaimWriterSlot(HANDLE Handle) {
    for (DWORD Slot = 0; Slot < WriterSlots; ++Slot)
        if (TryLock(Handle, WriterBase + Slot))
            return int(Slot);
    return -1;
}

// Whether a writer other than Own (a slot, or -1) holds its byte.
bool OthersWrite(HANDLE Handle, int Own) {
    for (DWORD Slot = 0; Slot < WriterSlots; ++Slot) {
        if (int(Slot) == Own)
            continue;
        if (!TryLock(Handle, WriterBase + Slot)) {
            if (GetLastError() == ERROR_LOCK_VIOLATION)
                return true;
            return false; // no locks on this file system: nothing to tell
        }
        Unlock(Handle, WriterBase + Slot);
    }
    return false;
}

DWORD Disposition(TFileCreation Creation) {
    switch (Creation) {
    case TFileCreation::OpenExisting:
        return OPEN_EXISTING;
    case TFileCreation::CreateNew:
        return CREATE_NEW;
    case TFileCreation::OpenAlways:
    case TFileCreation::CreateAlways:
        // Emptying waits until no other writer turned up: an open that fails must not empty a
        // file that somebody else is still writing.
        return OPEN_ALWAYS;
    }
    return OPEN_EXISTING;
}

// Empties the file of Handle, which has the right to write.
int Truncate(HANDLE Handle) {
    LARGE_INTEGER Zero{};
    if (SetFilePointerEx(Handle, Zero, nullptr, FILE_BEGIN) && SetEndOfFile(Handle))
        return 0;
    return ErrnoFromWin32(GetLastError());
}

// Empties the file Name for an opener without the right to write, whose own handle is closed
// meanwhile: a writing handle beside it would meet that handle's sharing, which may well refuse
// writers. Refused like any other emptying while another writer of this program holds the file.
int TruncateUnopened(const std::wstring& Name) {
    const HANDLE Writer =
        CreateFileW(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Writer == INVALID_HANDLE_VALUE)
        return ErrnoFromWin32(GetLastError());
    const int Code = OthersWrite(Writer, -1) ? EWrittenByAnotherRun : Truncate(Writer);
    CloseHandle(Writer);
    return Code;
}

} // namespace

bool NameTaken(const std::string& Name) noexcept {
    try {
        return GetFileAttributesW(WideFrom1252(Name).c_str()) != INVALID_FILE_ATTRIBUTES;
    } catch (...) {
        return false;
    }
}

TFile::~TFile() {
    if (IsOpen())
        CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

int TFile::Open(const std::string& Name, const TFileAccess& Access,
                TFileCreation Creation) noexcept {
    if (Name.find('\0') != std::string::npos || Name.empty())
        return Name.empty() ? ENOENT : EINVAL;
    std::wstring Wide;
    try {
        Wide = WideFrom1252(Name);
    } catch (...) {
        return ENOMEM;
    }
    const DWORD Attributes = GetFileAttributesW(Wide.c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    const DWORD Rights = (Access.Read ? GENERIC_READ : 0) | (Access.Write ? GENERIC_WRITE : 0);
    const DWORD Sharing = (Access.OthersMayRead ? FILE_SHARE_READ : 0) |
                          (Access.OthersMayWrite ? FILE_SHARE_WRITE : 0);
    const auto OpenHandle = [&] {
        return CreateFileW(Wide.c_str(), Rights, Sharing, nullptr, Disposition(Creation),
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Opened first as it stands, so that sharing refuses the open before anything is emptied.
    HANDLE Handle = OpenHandle();
    if (Handle == INVALID_HANDLE_VALUE)
        return ErrnoFromWin32(GetLastError());
    const bool Existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const bool Regular = GetFileType(Handle) == FILE_TYPE_DISK;
    int Code = 0;
    const int Slot = Regular && Access.Write ? ClaimWriterSlot(Handle) : -1;
    if (Creation == TFileCreation::CreateAlways && Regular && Existed) {
        if (Access.Write) {
            Code = OthersWrite(Handle, Slot) ? EWrittenByAnotherRun : Truncate(Handle);
        } else {
            CloseHandle(Handle);
            Code = TruncateUnopened(Wide);
            if (Code != 0)
                return Code;
            Handle = OpenHandle();
            if (Handle == INVALID_HANDLE_VALUE)
                return ErrnoFromWin32(GetLastError());
        }
    }
    if (Code != 0) {
        CloseHandle(Handle);
        return Code;
    }
    FHandle = reinterpret_cast<intptr_t>(Handle);
    FRegular = Regular;
    return 0;
}

int TFile::AdoptDuplicate(int StandardDescriptor) noexcept {
    const HANDLE Original = reinterpret_cast<HANDLE>(_get_osfhandle(StandardDescriptor));
    if (Original == INVALID_HANDLE_VALUE || Original == nullptr)
        return EBADF;
    HANDLE Own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), Original, GetCurrentProcess(), &Own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return ErrnoFromWin32(GetLastError());
    FHandle = reinterpret_cast<intptr_t>(Own);
    FRegular = GetFileType(Own) == FILE_TYPE_DISK;
    return 0;
}

bool TFile::IsOpen() const noexcept {
    return FHandle != -1 && FHandle != 0;
}

int64_t TFile::Read(void* Buffer, size_t Count) noexcept {
    DWORD Done = 0;
    const DWORD Asked = Count > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(Count);
    if (!ReadFile(reinterpret_cast<HANDLE>(FHandle), Buffer, Asked, &Done, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return Done;
}

int64_t TFile::Write(const void* Buffer, size_t Count) noexcept {
    DWORD Done = 0;
    const DWORD Asked = Count > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(Count);
    if (!WriteFile(reinterpret_cast<HANDLE>(FHandle), Buffer, Asked, &Done, nullptr))
        return -1;
    return Done;
}

int64_t TFile::Seek(int64_t Offset, TSeekOrigin Origin) noexcept {
    const DWORD Method = Origin == TSeekOrigin::Beginning ? FILE_BEGIN
                         : Origin == TSeekOrigin::Current ? FILE_CURRENT
                                                          : FILE_END;
    LARGE_INTEGER Move;
    Move.QuadPart = Offset;
    LARGE_INTEGER Result{};
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(FHandle), Move, &Result, Method))
        return -1;
    return Result.QuadPart;
}

int TFile::SetEnd() noexcept {
    return SetEndOfFile(reinterpret_cast<HANDLE>(FHandle)) ? 0 : ErrnoFromWin32(GetLastError());
}

int TFile::WriteAll(const char* Data, size_t Size, size_t& Done) noexcept {
    Done = 0;
    const HANDLE Handle = reinterpret_cast<HANDLE>(FHandle);
    while (Done < Size) {
        if (Cancelled())
            return ECANCELED;
        const DWORD Asked = Size - Done > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(Size - Done);
        DWORD Written = 0;
        // A write to a pipe blocks until the reader takes it; Cancel calls it back by the
        // thread's name, the only handle Windows gives on a write that waits.
        FWritingThread.store(GetCurrentThreadId(), std::memory_order_release);
        const BOOL Ok =
            Cancelled() ? FALSE : WriteFile(Handle, Data + Done, Asked, &Written, nullptr);
        const DWORD Error = Ok ? ERROR_SUCCESS : GetLastError();
        FWritingThread.store(0, std::memory_order_release);
        if (Cancelled() && !Ok)
            return ECANCELED;
        if (!Ok)
            return ErrnoFromWin32(Error);
        if (Written == 0)
            return EIO; // no progress and no reason: never retry forever
        Done += Written;
    }
    return 0;
}

void TFile::Cancel() noexcept {
    FCancelled.store(true, std::memory_order_release);
    if (FRegular)
        return;
    if (const DWORD Thread = FWritingThread.load(std::memory_order_acquire)) {
        if (const HANDLE Writer = OpenThread(THREAD_TERMINATE, FALSE, Thread)) {
            CancelSynchronousIo(Writer);
            CloseHandle(Writer);
        }
    }
}
