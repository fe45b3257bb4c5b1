/*
 * Holds captured output in an anonymous in-memory file whose descriptor the object owns and
 * closes. Contents reads it from offset zero with pread, which leaves the descriptor's own
 * position where the writers left it.
 */
#include "support/CapturedOutput.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

TCapturedOutput::TCapturedOutput() : FDescriptor(memfd_create("output", MFD_CLOEXEC)) {
    if (FDescriptor < 0)
        throw std::runtime_error("memfd_create failed");
}

TCapturedOutput::~TCapturedOutput() {
    close(FDescriptor);
}

std::string TCapturedOutput::Contents() const {
    std::string Text;
    char Buffer[4096];
    for (off_t At = 0;;) {
        const ssize_t Count = pread(FDescriptor, Buffer, sizeof Buffer, At);
        // Zero marks the end of the file. An error also ends the loop, returning what was read so
        // far.
        if (Count <= 0)
            return Text;
        Text.append(Buffer, size_t(Count));
        At += Count;
    }
}
