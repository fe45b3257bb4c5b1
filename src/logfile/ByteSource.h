#pragma once

// Where a log's bytes come from: a file opened read-only (ReadOnlyFile.h), standard input, or
// bytes in memory (the fuzz target and tests). Errors are errno numbers, as the platform layer
// gives them.

#include "platform/ReadOnlyFile.h"

#include <cstdint>
#include <memory>
#include <string>

class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // What messages call it: the file name as given (a file's as ShownName shows it).
    virtual const std::string& Name() const = 0;
    // Has a size and can be read at any offset; otherwise only Read in order.
    virtual bool Seekable() const = 0;
    virtual int Size(uint64_t& Bytes) const = 0;
    virtual int ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const = 0;
    virtual int Read(char* Buffer, size_t Count, size_t& Got) = 0;
};

class TFileSource : public TByteSource {
  public:
    // Opens Name; "" with StandardInput for standard input. 0 or errno in OpenError().
    TFileSource(std::string Name, bool StandardInput = false);
    int OpenError() const { return FOpenError; }

    const std::string& Name() const override { return FName; }
    bool Seekable() const override { return FFile.Seekable(); }
    int Size(uint64_t& Bytes) const override { return FFile.Size(Bytes); }
    int ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const override {
        return FFile.ReadAt(Offset, Buffer, Count, Got);
    }
    int Read(char* Buffer, size_t Count, size_t& Got) override {
        return FFile.Read(Buffer, Count, Got);
    }

  private:
    std::string FName;
    TReadOnlyFile FFile;
    int FOpenError = 0;
};

// Bytes held in memory, seekable, that may grow between reads like a log being written. Not for
// use from several threads while it grows.
class TMemorySource : public TByteSource {
  public:
    TMemorySource(std::string Name, std::string Bytes)
        : FName(std::move(Name)), FBytes(std::move(Bytes)) {}
    void Append(const std::string& More) { FBytes += More; }
    void Truncate(size_t Size) { FBytes.resize(Size); }

    const std::string& Name() const override { return FName; }
    bool Seekable() const override { return true; }
    int Size(uint64_t& Bytes) const override {
        Bytes = FBytes.size();
        return 0;
    }
    int ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const override;
    int Read(char* Buffer, size_t Count, size_t& Got) override;

  private:
    std::string FName;
    std::string FBytes;
    uint64_t FPosition = 0;
};
