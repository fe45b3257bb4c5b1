#include "platform/Terminal.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

HANDLE HandleOf(int Descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
}

bool IsConsole(HANDLE Handle) {
    DWORD Mode;
    return Handle != INVALID_HANDLE_VALUE && GetConsoleMode(Handle, &Mode) != 0;
}

} // namespace

bool IsTerminal(int Descriptor) noexcept {
    return IsConsole(HandleOf(Descriptor));
}

int TerminalColumns(int Descriptor) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO Info;
    if (!GetConsoleScreenBufferInfo(HandleOf(Descriptor), &Info))
        return 0;
    return Info.srWindow.Right - Info.srWindow.Left + 1;
}

void SetBinaryMode(int Descriptor) noexcept {
    _setmode(Descriptor, _O_BINARY);
}

void WriteAll(int Descriptor, std::string_view Bytes) noexcept {
    const HANDLE Handle = HandleOf(Descriptor);
    if (Handle == INVALID_HANDLE_VALUE || Bytes.empty())
        return;
    try {
        if (IsConsole(Handle)) {
            const int Length =
                MultiByteToWideChar(CP_UTF8, 0, Bytes.data(), int(Bytes.size()), nullptr, 0);
            std::wstring Wide(size_t(Length), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, Bytes.data(), int(Bytes.size()), Wide.data(), Length);
            DWORD Written = 0;
            for (size_t Done = 0; Done < Wide.size(); Done += Written)
                if (!WriteConsoleW(Handle, Wide.data() + Done, DWORD(Wide.size() - Done), &Written,
                                   nullptr) ||
                    Written == 0)
                    return;
            return;
        }
    } catch (...) {
        return; // no memory for the wide text: nothing sensible to print it with either
    }
    // Through the C runtime, whose descriptor knows how its text is to end its lines: one in text
    // mode (the standard ones, redirected to a file or a pipe) turns each \n into \r\n, as
    // Windows' text files have it; one in binary mode (SetBinaryMode) takes the bytes as they are.
    constexpr size_t Step = 1 << 20;
    for (size_t Done = 0; Done < Bytes.size();) {
        const int Written =
            _write(Descriptor, Bytes.data() + Done, unsigned(std::min(Step, Bytes.size() - Done)));
        if (Written <= 0)
            return;
        Done += size_t(Written);
    }
}

namespace {

bool Given(DWORD Which) {
    const HANDLE Handle = GetStdHandle(Which);
    return Handle && Handle != INVALID_HANDLE_VALUE && GetFileType(Handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void UseParentConsole() noexcept {
    const bool OutputGiven = Given(STD_OUTPUT_HANDLE), ErrorGiven = Given(STD_ERROR_HANDLE);
    if ((OutputGiven && ErrorGiven) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C library's streams were set up without a console; they are pointed at it now.
    if (!OutputGiven)
        std::freopen("CONOUT$", "w", stdout);
    if (!ErrorGiven)
        std::freopen("CONOUT$", "w", stderr);
}
