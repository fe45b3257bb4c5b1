/*
 * Decodes Windows-1252 bytes to UTF-8 one byte at a time. Each byte becomes one UTF-16 unit, taken
 * from HighControls for 0x80 to 0x9F and unchanged otherwise, and AppendUtf8 writes that unit as
 * one to three UTF-8 bytes.
 */
#include "core/Windows1252.h"

namespace {

// 0x80..0x9F differ from Latin-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Example: byte 0xE9 stays unit 0xE9, which is below 0x800, so it becomes the two bytes 0xC3 (0xC0
// | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& Out, char16_t Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

} // namespace

std::string Windows1252ToUtf8(std::string_view Bytes) {
    std::string Result;
    // This reserve is exact for pure ASCII, and each higher byte grows the result by one or two
    // more bytes.
    Result.reserve(Bytes.size());
    for (char C : Bytes) {
        const auto Byte = static_cast<unsigned char>(C);
        AppendUtf8(Result, Byte >= 0x80 && Byte < 0xA0 ? HighControls[Byte - 0x80]
                                                       : static_cast<char16_t>(Byte));
    }
    return Result;
}
