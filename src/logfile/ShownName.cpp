#include "logfile/ShownName.h"

#include "core/Utf8.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence of a printable character at Text[At], 0 for anything else:
// a control character (C0, DEL, C1), a byte that starts no sequence, an overlong form, a
// surrogate or a code point past U+10FFFF.
size_t PrintableAt(const std::string& Text, size_t At) {
    const auto First = static_cast<uint8_t>(Text[At]);
    if (First < 0x20 || First == 0x7F)
        return 0;
    uint32_t Code = 0;
    const size_t Length = Utf8SequenceAt(Text, At, Code);
    if (Code >= 0x80 && Code < 0xA0)
        return 0;
    return Length;
}

} // namespace

std::string ShownName(const std::string& Name) {
    bool Plain = true;
    for (size_t At = 0; At < Name.size() && Plain;) {
        const size_t Length = PrintableAt(Name, At);
        Plain = Length > 0;
        At += Length;
    }
    if (Plain)
        return Name;
    std::string Shown = "\"";
    for (size_t At = 0; At < Name.size();) {
        const size_t Length = PrintableAt(Name, At);
        if (Length > 1) {
            Shown.append(Name, At, Length);
            At += Length;
            continue;
        }
        const char C = Name[At++];
        switch (C) {
        case '\n':
            Shown += "\\n";
            break;
        case '\r':
            Shown += "\\r";
            break;
        case '\t':
            Shown += "\\t";
            break;
        case '"':
            Shown += "\\\"";
            break;
        case '\\':
            Shown += "\\\\";
            break;
        default:
            if (Length == 1) {
                Shown += C;
            } else {
                static const char Hex[] = "0123456789ABCDEF";
                const auto Byte = static_cast<uint8_t>(C);
                Shown += "\\x";
                Shown += Hex[Byte >> 4];
                Shown += Hex[Byte & 15];
            }
        }
    }
    return Shown + "\"";
}
