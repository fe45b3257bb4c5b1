#pragma once

// The stream base of the log file: a byte stream that answers its position and size through Seek,
// so a descendant keeps no position or size of its own.

#include <cstdint>

class TStream {
  public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Origins of Seek.
    static constexpr uint16_t soBeginning = 0;
    static constexpr uint16_t soCurrent = 1;
    static constexpr uint16_t soEnd = 2;

    // Report failure only through their results: Read and Write 0, Seek -1.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    virtual int32_t Seek(int32_t Offset, uint16_t Origin) = 0;
    virtual void SetSize(int32_t NewSize) = 0;

    // Write-all: one Write of the whole Count, EWriteError "Stream write error" unless it took
    // every byte. A Count of 0 calls nothing.
    void WriteBuffer(const void* Buffer, int32_t Count);

    int32_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int32_t NewPosition) { Seek(NewPosition, soBeginning); }
    int32_t Size();
};
