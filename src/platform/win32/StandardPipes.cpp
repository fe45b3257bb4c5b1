#include "platform/StandardPipes.h"

#include "platform/win32/Win32Error.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <system_error>
#include <windows.h>

namespace {

HANDLE HandleOf(intptr_t Value) {
    return reinterpret_cast<HANDLE>(Value);
}

// A handle of this process's own to what Standard (STD_INPUT_HANDLE...) is, not inheritable.
intptr_t OwnCopy(DWORD Standard, const char* What) {
    const HANDLE Given = GetStdHandle(Standard);
    HANDLE Copy = nullptr;
    if (!Given || Given == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), Given, GetCurrentProcess(), &Copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw std::system_error(ErrnoFromWin32(GetLastError()), std::generic_category(), What);
    return reinterpret_cast<intptr_t>(Copy);
}

} // namespace

TPipeEnd::~TPipeEnd() {
    if (FHandle != -1)
        CloseHandle(HandleOf(FHandle));
}

size_t TPipeEnd::Read(void* Bytes, size_t Count) noexcept {
    char* Next = static_cast<char*>(Bytes);
    size_t Done = 0;
    while (Done < Count) {
        DWORD Got = 0;
        const DWORD Chunk = Count - Done > 1u << 20 ? 1u << 20 : DWORD(Count - Done);
        if (!ReadFile(HandleOf(FHandle), Next + Done, Chunk, &Got, nullptr) || Got == 0)
            break;
        Done += Got;
    }
    return Done;
}

bool TPipeEnd::Write(const void* Bytes, size_t Count) noexcept {
    const char* Next = static_cast<const char*>(Bytes);
    while (Count > 0) {
        DWORD Wrote = 0;
        const DWORD Chunk = Count > 1u << 20 ? 1u << 20 : DWORD(Count);
        if (!WriteFile(HandleOf(FHandle), Next, Chunk, &Wrote, nullptr) || Wrote == 0)
            return false;
        Next += Wrote;
        Count -= Wrote;
    }
    return true;
}

TStandardPipes TakeStandardPipes() {
    TPipeEnd In(OwnCopy(STD_INPUT_HANDLE, "standard input"));
    TPipeEnd Out(OwnCopy(STD_OUTPUT_HANDLE, "standard output"));

    // The C runtime's descriptors 0 and 1 (and so stdin and stdout), and the process's standard
    // handles with them: the null device, and standard error. _dup2 closes what they held,
    // which is why the copies above were taken first.
    std::fflush(stdout);
    const int Null = _open("NUL", _O_RDWR | _O_BINARY);
    if (Null >= 0) {
        _dup2(Null, 0);
        if (_dup2(2, 1) != 0)
            _dup2(Null, 1);
        _close(Null);
    }
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(0)));
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    return {std::move(In), std::move(Out)};
}
