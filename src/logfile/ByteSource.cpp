/*
 * Opens file sources and serves in-memory reads, where Read advances a position through ReadAt.
 */
#include "logfile/ByteSource.h"

#include "logfile/ShownName.h"

#include <algorithm>
#include <cstring>

TFileSource::TFileSource(std::string Name, bool StandardInput) : FName(ShownName(Name)) {
    FOpenError = StandardInput ? FFile.OpenStandardInput() : FFile.Open(Name);
}

int TMemorySource::ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const {
    Got = 0;
    // An offset at or past the end reads nothing with status 0; 10 bytes, offset 8, Count 5 give
    // 2.
    if (Offset < FBytes.size()) {
        Got = static_cast<size_t>(std::min<uint64_t>(Count, FBytes.size() - Offset));
        std::memcpy(Buffer, FBytes.data() + Offset, Got);
    }
    return 0;
}

int TMemorySource::Read(char* Buffer, size_t Count, size_t& Got) {
    const int Code = ReadAt(FPosition, Buffer, Count, Got);
    FPosition += Got;
    return Code;
}
