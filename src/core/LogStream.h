#pragma once

// A stream over one file descriptor, opened by a 16-bit mode word of three fields:
//   rights   (0x0003): 0 read only, 1 write only, 2 or 3 read and write;
//   sharing  (0x0070): 0x00/0x10 nobody else may open the file, 0x20 others may read, 0x30 others
//                      may write, 0x40-0x70 others may read and write (see ShareLock.h);
//   creation (0x3000): 0x0000 open an existing file, 0x1000 create a new one, 0x2000 open or
//                      create, 0x3000 create or truncate.
// 0xFFFF stands for 0x1022; all other bits are ignored. No buffering: each Write is one write().

#include "Stream.h"

#include <cstdint>
#include <string>

class TLogStream : public TStream {
  public:
    // Raises EFCreateError "Cannot create file %s" when bit 0x1000 of the mode is set, otherwise
    // EFOpenError "Cannot open file %s", with the name as passed; no descriptor stays open then.
    explicit TLogStream(const std::string& FileName, uint16_t Mode = 0xFFFF);
    ~TLogStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int32_t Seek(int32_t Offset, uint16_t Origin) override;
    // Raises EWin32Error "Win32 Error.  Code: %d.\n<system message>" when the end cannot be set.
    void SetSize(int32_t NewSize) override;
    // One write() of the whole text, so a text never reaches the file split; EWriteError "Stream
    // write error" unless every byte was taken. An empty text makes no call.
    virtual void WriteString(const std::string& Text);

    int Handle() const noexcept { return FHandle; }

  private:
    int FHandle = -1;
};
