#include "core/LogStream.h"

#include "core/Exceptions.h"
#include "platform/DataSync.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <climits>

namespace {

constexpr uint16_t RightsMask = 0x0003;
constexpr uint16_t SharingMask = 0x0070;
constexpr uint16_t CreationMask = 0x3000;
constexpr uint16_t CreateBit = LogStreamMode::CreateNew;

TFileAccess DecodeAccess(uint16_t Mode) {
    TFileAccess Access;
    switch (Mode & RightsMask) {
    case LogStreamMode::ReadOnly:
        Access.Read = true;
        break;
    case LogStreamMode::WriteOnly:
        Access.Write = true;
        break;
    default:
        Access.Read = Access.Write = true;
        break;
    }
    switch (Mode & SharingMask) {
    case 0x00:
    case 0x10:
        break;
    case LogStreamMode::OthersMayRead:
        Access.OthersMayRead = true;
        break;
    case LogStreamMode::OthersMayWrite:
        Access.OthersMayWrite = true;
        break;
    default:
        Access.OthersMayRead = Access.OthersMayWrite = true;
        break;
    }
    return Access;
}

TFileCreation DecodeCreation(uint16_t Mode) {
    switch (Mode & CreationMask) {
    case LogStreamMode::OpenExisting:
        return TFileCreation::OpenExisting;
    case LogStreamMode::CreateNew:
        return TFileCreation::CreateNew;
    case LogStreamMode::OpenOrCreate:
        return TFileCreation::OpenAlways;
    default:
        return TFileCreation::CreateAlways;
    }
}

[[noreturn]] void RaiseOpenFailure(const std::string& FileName, uint16_t Mode, int Code) {
    // Another run's log is a conflict the user must be told in so many words: the plain message
    // would send them looking at permissions and free space.
    if (Code == EWrittenByAnotherRun)
        throw EFCreateError("Cannot create file " + FileName + ": " + SystemErrorText(Code));
    if (Mode & CreateBit)
        throw EFCreateError("Cannot create file " + FileName, Code);
    throw EFOpenError("Cannot open file " + FileName, Code);
}

[[noreturn]] void RaiseWriteError(int Code) {
    throw EWriteError("Stream write error", Code);
}

TSeekOrigin OriginOf(uint16_t Origin) {
    return Origin == TStream::soBeginning ? TSeekOrigin::Beginning
           : Origin == TStream::soCurrent ? TSeekOrigin::Current
                                          : TSeekOrigin::End;
}

} // namespace

TLogStream::TLogStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
    if (Mode == LogStreamMode::Default)
        Mode = LogStreamMode::DefaultMeaning;
    if (const int Code = FFile.Open(FileName, DecodeAccess(Mode), DecodeCreation(Mode)))
        RaiseOpenFailure(FileName, Mode, Code);
}

TLogStream::TLogStream(TAdoptDescriptor, int Fd, std::string Name) : FFileName(std::move(Name)) {
    if (const int Code = Fd < 0 ? EBADF : FFile.AdoptDuplicate(Fd))
        throw EFOpenError("Cannot open file " + FFileName, Code);
}

TLogStream::~TLogStream() = default;

int32_t TLogStream::Read(void* Buffer, int32_t Count) {
    if (Count < 0)
        return 0;
    const int64_t Done = FFile.Read(Buffer, size_t(Count));
    return Done < 0 ? 0 : int32_t(Done);
}

int32_t TLogStream::Write(const void* Buffer, int32_t Count) {
    if (Count < 0)
        return 0;
    const int64_t Done = FFile.Write(Buffer, size_t(Count));
    return Done < 0 ? 0 : int32_t(Done);
}

int32_t TLogStream::Seek(int32_t Offset, uint16_t Origin) {
    if (Origin > soEnd)
        return -1;
    const int64_t Old = FFile.Seek(0, TSeekOrigin::Current);
    const int64_t New = FFile.Seek(Offset, OriginOf(Origin));
    if (New < 0)
        return -1;
    if (New > INT32_MAX) {
        // A position that a 32-bit result cannot tell is a failed move: go back to where it was.
        FFile.Seek(Old, TSeekOrigin::Beginning);
        return -1;
    }
    return int32_t(New);
}

void TLogStream::SetSize(int32_t NewSize) {
    // Setting the end at whatever position a failed seek left would cut the file in the wrong
    // place, so a failed seek is reported like a failed truncation.
    int Code = Seek(NewSize, soBeginning) >= 0 ? 0 : EINVAL;
    if (Code == 0)
        Code = FFile.SetEnd();
    if (Code != 0)
        throw EWin32Error(
            "Win32 Error.  Code: " + std::to_string(Code) + ".\n" + SystemErrorText(Code), Code);
}

void TLogStream::WriteString(const std::string& Text) {
    if (FFile.Cancelled())
        RaiseWriteError(ECANCELED);
    if (Text.empty())
        return;
    size_t Done = 0;
    const int Code = FFile.WriteAll(Text.data(), Text.size(), Done);
    if (Code == 0)
        return;
    if (Done > 0 && FFile.IsRegular()) {
        // The text began Done bytes before the position (also in append mode, where the position
        // follows the end), so the normal path needs no extra system call to know where. Cut off
        // again, the file ends on the last whole text.
        const int64_t End = FFile.Seek(0, TSeekOrigin::Current);
        if (End >= int64_t(Done)) {
            const int64_t Start = End - int64_t(Done);
            if (FFile.Seek(Start, TSeekOrigin::Beginning) == Start)
                FFile.SetEnd();
        }
    }
    // On a channel the bytes that got through stay there: a pipe cannot take them back.
    RaiseWriteError(Code);
}

void TLogStream::Cancel() noexcept {
    FFile.Cancel();
}

void TLogStream::Sync() {
    if (!FFile.IsRegular())
        return;
    if (const int Code = SyncFileData(FFile.NativeHandle()))
        RaiseWriteError(Code);
}
