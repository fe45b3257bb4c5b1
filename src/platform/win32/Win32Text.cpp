/*
 * Converts the program's 8-bit texts to and from UTF-16 for the wide Windows calls. Widen and
 * Narrow each make two passes: the first asks the system for the length, the second fills a buffer
 * of exactly that size. Characters with no Windows-1252 form become the system's default
 * character, while WideFromUtf8 refuses bytes that are not UTF-8 instead of replacing them.
 * ModuleFileName grows its buffer until the path fits.
 */
#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace {

constexpr UINT Windows1252 = 1252;

std::wstring Widen(UINT CodePage, const std::string& Text) {
    if (Text.empty())
        return {};
    // A length of 0 from a failed count makes the second pass a count with no buffer, so an empty
    // text comes back.
    const int Length = MultiByteToWideChar(CodePage, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring Wide(size_t(Length), L'\0');
    MultiByteToWideChar(CodePage, 0, Text.data(), int(Text.size()), Wide.data(), Length);
    return Wide;
}

std::string Narrow(UINT CodePage, const std::wstring& Text) {
    if (Text.empty())
        return {};
    const int Length = WideCharToMultiByte(CodePage, 0, Text.data(), int(Text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string Narrowed(size_t(Length), '\0');
    WideCharToMultiByte(CodePage, 0, Text.data(), int(Text.size()), Narrowed.data(), Length,
                        nullptr, nullptr);
    return Narrowed;
}

} // namespace

std::wstring WideFrom1252(const std::string& Text) {
    return Widen(Windows1252, Text);
}

std::string Windows1252FromWide(const std::wstring& Text) {
    return Narrow(Windows1252, Text);
}

std::string Utf8FromWide(const std::wstring& Text) {
    return Narrow(CP_UTF8, Text);
}

bool WideFromUtf8(const std::string& Text, std::wstring& Wide) {
    Wide.clear();
    if (Text.empty())
        return true;
    const int Length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(),
                                           static_cast<int>(Text.size()), nullptr, 0);
    // MB_ERR_INVALID_CHARS makes the count fail on bytes that are not UTF-8, such as a lone 0xE9,
    // and that failure is the false returned.
    if (Length <= 0)
        return false;
    Wide.assign(static_cast<size_t>(Length), L'\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(),
                               static_cast<int>(Text.size()), Wide.data(), Length) == Length;
}

std::string ModuleFileName(void* Module) {
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length =
            GetModuleFileNameW(static_cast<HMODULE>(Module), Path.data(), DWORD(Path.size()));
        if (Length == 0)
            return {};
        // A length equal to the buffer means the path was cut off: a 300-character path in 260
        // gives 260, so the buffer doubles to 520 and the next pass fits.
        if (Length < Path.size()) {
            Path.resize(Length);
            return Windows1252FromWide(Path);
        }
        Path.resize(Path.size() * 2);
    }
}
