#pragma once

// A file opened only to be read, the way a log is read while its writer may still be at work: no
// lock is taken and no sharing is asked for that a writer could refuse or be refused by, so the
// writer never waits for the reader and never sees an error because of it. The file may grow (or
// even shrink) while it is open; Size tells what it holds now.
//
// Bytes are read at offsets into the caller's buffers rather than mapped: a writer that cuts a
// failed text off again would turn a mapped page past the new end into SIGBUS on Linux, and on
// Windows a mapped view makes the writer's SetEndOfFile fail. Errors come back as errno numbers
// (SystemError.h), never as exceptions; Windows' own codes are translated.

#include <cstddef>
#include <cstdint>
#include <string>

class TReadOnlyFile {
  public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // Opens the file Name, given in UTF-8 (the Windows side converts it to UTF-16; a name that is
    // not UTF-8 gives EINVAL there). 0, or the errno of the failure: EISDIR for a folder. Closes
    // what was open before.
    int Open(const std::string& Name) noexcept;
    // Takes the process's standard input (not closed at the end).
    int OpenStandardInput() noexcept;
    bool IsOpen() const noexcept;

    // A regular file: it has a size and can be read at any offset. A pipe, a FIFO or a terminal
    // can only be read in order, with Read.
    bool Seekable() const noexcept { return FSeekable; }
    // The size the file has now. Seekable files only.
    int Size(uint64_t& Bytes) const noexcept;
    // Up to Count bytes from Offset; fewer only at the end of the file (Got 0 past it). Safe from
    // several threads at once. Seekable files only.
    int ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const noexcept;
    // The next bytes in order, at most Count, waiting for some; Got 0 at the end.
    int Read(char* Buffer, size_t Count, size_t& Got) noexcept;

  private:
    void Close() noexcept;

    // A descriptor on POSIX, a HANDLE on Windows.
    intptr_t FHandle = -1;
    bool FOwned = false;
    bool FSeekable = false;
};
