#pragma once

// The pipes a server program is given as its standard input and output, taken over for its
// protocol alone (the device host's; PipedChild.h is the other end).
//
// The two ends move to handles of their own that no program started later inherits; standard
// input then reads the null device and standard output goes where standard error goes, so that
// a library in the process that prints to standard output, or reads standard input, can never
// put a byte into the protocol or take one out of it. The protocol's bytes go through the
// system's own read and write calls, never through the C runtime's streams: on Windows no text
// mode (newline translation, Ctrl+Z as the end) ever applies to them.

#include <cstddef>
#include <cstdint>

class TPipeEnd {
  public:
    TPipeEnd() = default;
    explicit TPipeEnd(intptr_t Handle) noexcept : FHandle(Handle) {}
    ~TPipeEnd();
    TPipeEnd(TPipeEnd&& Other) noexcept : FHandle(Other.FHandle) { Other.FHandle = -1; }
    TPipeEnd& operator=(TPipeEnd&&) = delete;
    TPipeEnd(const TPipeEnd&) = delete;
    TPipeEnd& operator=(const TPipeEnd&) = delete;

    // Reads exactly Count bytes, waiting as long as it takes. Returns how many came before the
    // other end closed (or the pipe failed): Count, or fewer at the end.
    size_t Read(void* Bytes, size_t Count) noexcept;
    // Writes all Count bytes; false when the other end has gone.
    bool Write(const void* Bytes, size_t Count) noexcept;

  private:
    intptr_t FHandle = -1; // a descriptor on POSIX, a HANDLE on Windows
};

struct TStandardPipes {
    TPipeEnd In, Out;
};

// Takes the process's standard input and output as described above. Raises std::system_error
// when the system cannot give the handles.
TStandardPipes TakeStandardPipes();
