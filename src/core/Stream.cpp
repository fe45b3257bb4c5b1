/*
 * Write-all and size on top of the virtual Write and Seek; Size restores the position it found.
 */
#include "core/Stream.h"

#include "core/Exceptions.h"

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

int32_t TStream::Size() {
    const int32_t Pos = Seek(0, soCurrent);
    const int32_t Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}
