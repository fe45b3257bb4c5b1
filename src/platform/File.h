#pragma once

// One file of the operating system, opened with the rights, sharing and creation rule of a
// Windows open on either side. Windows enforces the sharing itself; POSIX has none, so the POSIX
// side records every opener's access and sharing as open-file-description locks on bytes far
// beyond any real file size and refuses an open that conflicts. That restrains only this
// program's own openers (in this process or another): other programs never look at these
// records and may open, read and write the file whatever the sharing says.
//
// On both sides an open that would empty a file which another writer of this program holds open
// is refused (EWrittenByAnotherRun), whatever the sharing allows: letting it through would cut a
// running log off under its writer.
//
// Failures come back as errno numbers (SystemError.h); nothing here throws.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// What an opener does with a file and what it lets others do meanwhile.
struct TFileAccess {
    bool Read = false;
    bool Write = false;
    bool OthersMayRead = false;
    bool OthersMayWrite = false;
};

enum class TFileCreation {
    OpenExisting, // fails when the file is missing
    CreateNew,    // fails when the name exists
    OpenAlways,   // creates a missing file
    CreateAlways, // creates a missing file, empties an existing one
};

// Whether anything, a dangling symbolic link included, already has this name.
bool NameTaken(const std::string& Name) noexcept;

// Origins of Seek.
enum class TSeekOrigin { Beginning, Current, End };

class TFile {
  public:
    TFile() = default;
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens Name, its bytes handed to the system as they are (Windows: as Windows-1252 text).
    // Returns 0, or the errno of the failure: EBUSY when sharing forbids the open, EISDIR for a
    // folder, EWrittenByAnotherRun (see above). Anything but a regular file (a FIFO, a device, a
    // pipe) is readied for writes that wait for room and can be cancelled. An open that fails
    // leaves nothing open and, before emptying anything, nothing changed.
    int Open(const std::string& Name, const TFileAccess& Access, TFileCreation Creation) noexcept;
    // Takes over a duplicate of one of the process's standard descriptors (1 for standard
    // output). Its blocking mode is left alone, since whoever else holds it shares that, and no
    // sharing is recorded. Returns 0 or the errno of the failure (EBADF when it is not open).
    int AdoptDuplicate(int StandardDescriptor) noexcept;

    bool IsOpen() const noexcept;
    bool IsRegular() const noexcept { return FRegular; }
    // The system's handle: a descriptor on POSIX, a HANDLE on Windows.
    intptr_t NativeHandle() const noexcept { return FHandle; }

    // One system read or write at the current position: the bytes moved, or -1 (the reason in
    // LastSystemError()).
    int64_t Read(void* Buffer, size_t Count) noexcept;
    int64_t Write(const void* Buffer, size_t Count) noexcept;
    // The new position, or -1.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) noexcept;
    // Ends the file at the current position: 0 or the errno.
    int SetEnd() noexcept;

    // Writes all of Data, from as few system writes as the file takes (normally one); on a
    // channel, waiting for room whenever it is full. Returns 0, or the errno that stopped it
    // (ECANCELED after Cancel); Done tells how many bytes got through either way.
    int WriteAll(const char* Data, size_t Size, size_t& Done) noexcept;
    // Makes a WriteAll waiting for room, and every later one, fail with ECANCELED. Safe from any
    // thread while the file is open. A write already inside the kernel on a regular file ends on
    // its own.
    void Cancel() noexcept;
    bool Cancelled() const noexcept { return FCancelled.load(std::memory_order_acquire); }

  private:
    intptr_t FHandle = -1;
    bool FRegular = true;
    // Channels only: what a waiting write wakes up on when cancelled.
    intptr_t FCancelEvent = -1;
    std::atomic<bool> FCancelled{false};
    // The thread inside a write to a channel, for the side that has to call it back by name.
    std::atomic<uint32_t> FWritingThread{0};
};
