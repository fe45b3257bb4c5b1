#pragma once

// Which file a name leads to now, and what kind of file it is: what a reader that holds a file
// open needs to tell that the name was since given to another file (a log replaced by a rename
// over it, which the open file itself never shows), and what a reader that must never wait needs
// to know before it opens anything (a FIFO's open waits for a writer). Errors are errno numbers
// (SystemError.h), never exceptions.

#include <cstdint>
#include <string>

enum class TFileKind {
    Regular,
    Directory,
    Other, // a FIFO, a socket, a device: no file to read at any offset
};

struct TFileIdentity {
    TFileKind Kind = TFileKind::Regular;
    // The same pair for the same file, whatever its names, for as long as it exists.
    uint64_t Volume = 0;
    uint64_t File = 0;

    bool SameFile(const TFileIdentity& Other) const {
        return Volume == Other.Volume && File == Other.File;
    }
};

// The file Name leads to (symbolic links followed), without opening it for reading: nothing
// here waits for a writer. Name is UTF-8, as TReadOnlyFile takes it. 0 or the errno (ENOENT when
// nothing has the name).
int FileIdentityOf(const std::string& Name, TFileIdentity& Identity) noexcept;
