#include "platform/ReadOnlyFile.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <cerrno>
#include <windows.h>

namespace {

HANDLE Handle(intptr_t Value) {
    return reinterpret_cast<HANDLE>(Value);
}

// The most one ReadFile is asked for: its count is a DWORD.
constexpr size_t MaxPiece = size_t{1} << 30;

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

void TReadOnlyFile::Close() noexcept {
    if (FHandle != -1 && FOwned)
        CloseHandle(Handle(FHandle));
    FHandle = -1;
    FOwned = false;
    FSeekable = false;
}

int TReadOnlyFile::Open(const std::string& Name) noexcept {
    Close();
    std::wstring Wide;
    if (Name.find('\0') != std::string::npos || !WideFromUtf8(Name, Wide))
        return EINVAL;
    // Every share mode granted: the log's writer holds the file open for writing, may cut it
    // back, and may be renamed or deleted by the user while it is read here; none of that may
    // fail because of this reader.
    const HANDLE File = CreateFileW(Wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return ErrnoFromWin32(GetLastError());
    FHandle = reinterpret_cast<intptr_t>(File);
    FOwned = true;
    FSeekable = GetFileType(File) == FILE_TYPE_DISK;
    return 0;
}

int TReadOnlyFile::OpenStandardInput() noexcept {
    Close();
    const HANDLE Input = GetStdHandle(STD_INPUT_HANDLE);
    if (Input == INVALID_HANDLE_VALUE || Input == nullptr)
        return EBADF;
    FHandle = reinterpret_cast<intptr_t>(Input);
    FSeekable = GetFileType(Input) == FILE_TYPE_DISK;
    return 0;
}

bool TReadOnlyFile::IsOpen() const noexcept {
    return FHandle != -1;
}

int TReadOnlyFile::Size(uint64_t& Bytes) const noexcept {
    if (!FSeekable)
        return ESPIPE;
    LARGE_INTEGER Value{};
    if (!GetFileSizeEx(Handle(FHandle), &Value))
        return ErrnoFromWin32(GetLastError());
    Bytes = static_cast<uint64_t>(Value.QuadPart);
    return 0;
}

int TReadOnlyFile::ReadAt(uint64_t Offset, char* Buffer, size_t Count, size_t& Got) const noexcept {
    Got = 0;
    if (!FSeekable)
        return ESPIPE;
    while (Got < Count) {
        // An OVERLAPPED with an offset reads there on a synchronous handle too, without moving a
        // shared file position: threads may read at once.
        OVERLAPPED At{};
        const uint64_t Position = Offset + Got;
        At.Offset = static_cast<DWORD>(Position & 0xFFFFFFFFu);
        At.OffsetHigh = static_cast<DWORD>(Position >> 32);
        const DWORD Piece = static_cast<DWORD>(Count - Got < MaxPiece ? Count - Got : MaxPiece);
        DWORD Read = 0;
        if (!ReadFile(Handle(FHandle), Buffer + Got, Piece, &Read, &At)) {
            const DWORD Code = GetLastError();
            if (Code == ERROR_HANDLE_EOF)
                break;
            return ErrnoFromWin32(Code);
        }
        if (Read == 0)
            break;
        Got += Read;
    }
    return 0;
}

int TReadOnlyFile::Read(char* Buffer, size_t Count, size_t& Got) noexcept {
    Got = 0;
    DWORD Read = 0;
    if (!ReadFile(Handle(FHandle), Buffer, static_cast<DWORD>(Count < MaxPiece ? Count : MaxPiece),
                  &Read, nullptr)) {
        const DWORD Code = GetLastError();
        // The writing end of a pipe has closed: the end of the input.
        if (Code == ERROR_BROKEN_PIPE || Code == ERROR_HANDLE_EOF)
            return 0;
        return ErrnoFromWin32(Code);
    }
    Got = Read;
    return 0;
}
