#pragma once

// A stream over one file descriptor, opened by a 16-bit mode word of three fields (LogStreamMode
// below names them and the words the program uses):
//   rights   (0x0003): 0 read only, 1 write only, 2 or 3 read and write;
//   sharing  (0x0070): 0x00/0x10 nobody else may open the file, 0x20 others may read, 0x30 others
//                      may write, 0x40-0x70 others may read and write (see File.h for what that
//                      means where the system has no sharing);
//   creation (0x3000): 0x0000 open an existing file, 0x1000 create a new one, 0x2000 open or
//                      create, 0x3000 create or truncate.
// 0xFFFF stands for 0x1022; all other bits are ignored. No buffering: each Write is one write().

#include "core/Stream.h"
#include "platform/File.h"

#include <cstdint>
#include <string>

// The fields of a mode word, and the whole words the program opens its files with; the numbers
// are the mode words' own, which the callers have always passed.
namespace LogStreamMode {
// Rights.
inline constexpr uint16_t ReadOnly = 0x0000;
inline constexpr uint16_t WriteOnly = 0x0001;
inline constexpr uint16_t ReadWrite = 0x0002;
// Sharing.
inline constexpr uint16_t OthersMayRead = 0x0020;
inline constexpr uint16_t OthersMayWrite = 0x0030;
inline constexpr uint16_t OthersMayReadWrite = 0x0040;
// Creation.
inline constexpr uint16_t OpenExisting = 0x0000;
inline constexpr uint16_t CreateNew = 0x1000;
inline constexpr uint16_t OpenOrCreate = 0x2000;
inline constexpr uint16_t CreateOrTruncate = 0x3000;

// A log as the program writes it, which a viewer or a reader may open while it grows: read and
// write, others may read and write, and a new file, never one that is there...
inline constexpr uint16_t NewLog = CreateNew | OthersMayReadWrite | ReadWrite;
static_assert(NewLog == 0x1042);
// ...or created or truncated, where the user chose to replace a file.
inline constexpr uint16_t ReplacedLog = CreateOrTruncate | OthersMayReadWrite | ReadWrite;
static_assert(ReplacedLog == 0x3042);
// Rows copied out of a log: write only, others may read; new, or created or truncated.
inline constexpr uint16_t NewExport = CreateNew | OthersMayRead | WriteOnly;
static_assert(NewExport == 0x1021);
inline constexpr uint16_t ReplacedExport = CreateOrTruncate | OthersMayRead | WriteOnly;
static_assert(ReplacedExport == 0x3021);
// The constructor's default, which stands for Default's meaning: read and write, others may
// read, a new file.
inline constexpr uint16_t Default = 0xFFFF;
inline constexpr uint16_t DefaultMeaning = CreateNew | OthersMayRead | ReadWrite;
static_assert(DefaultMeaning == 0x1022);
} // namespace LogStreamMode

// Tag of the constructor that writes to a duplicate of a descriptor of the process's own.
struct TAdoptDescriptor {};

class TLogStream : public TStream {
  public:
    // Raises EFCreateError "Cannot create file %s" when bit 0x1000 of the mode is set, otherwise
    // EFOpenError "Cannot open file %s", with the name as passed and the errno of the cause (EBUSY
    // when another opener's sharing forbids the open); no descriptor stays open then. An open
    // that would empty a file another run of this program is writing is refused whatever the
    // sharing allows, with "Cannot create file %s: another run is writing it". Anything but a
    // regular file (a FIFO, a device, a socket) is readied for writes that can be cancelled while
    // they wait for a reader.
    explicit TLogStream(const std::string& FileName, uint16_t Mode = LogStreamMode::Default);
    // Writes to a duplicate of Fd, one of the process's own descriptors (standard output, say),
    // which stays open; Name only names it in messages and may be empty. Its blocking mode is left
    // alone, since the open file description is shared with whoever else holds it, and no sharing
    // is recorded. Raises EFOpenError "Cannot open file %s" when Fd is no open descriptor.
    TLogStream(TAdoptDescriptor, int Fd, std::string Name);
    ~TLogStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int32_t Seek(int32_t Offset, uint16_t Origin) override;
    // Raises EWin32Error "Win32 Error.  Code: %d.\n<system message>" when the end cannot be set.
    void SetSize(int32_t NewSize) override;
    // Writes the whole text or raises EWriteError "Stream write error" with the errno of the
    // failure; an empty text makes no system call. Normally one write(); whatever part of the text
    // a write() leaves is written by the next one. On a regular file a failed text is cut off
    // again, so the file ends on the last whole text and the position is where the text began.
    // Elsewhere (a pipe) the bytes that got through stay there. Only one thread may write.
    virtual void WriteString(const std::string& Text);
    // Makes a WriteString waiting for a reader, and every later one, raise EWriteError with
    // ECANCELED. Safe from any thread while the stream lives. A write() already in the kernel
    // cannot be called back: that text still ends whole (or fails) on its own.
    void Cancel() noexcept;
    // Gets what was written onto the disk itself (fdatasync), so that a power cut cannot take it;
    // raises EWriteError "Stream write error" with the errno when the disk refuses. Does nothing
    // on anything but a regular file: a pipe's bytes are its reader's business.
    void Sync();

    // The system's handle of the file: a descriptor on POSIX, a HANDLE on Windows.
    intptr_t Handle() const noexcept { return FFile.NativeHandle(); }
    const std::string& FileName() const noexcept { return FFileName; }

  private:
    TFile FFile;
    std::string FFileName;
};
