/*
 * Decodes one sequence from its lead byte, which fixes the length and the top bits of Code.
 */
#include "core/Utf8.h"

size_t Utf8SequenceAt(std::string_view Text, size_t At, uint32_t& Code) {
    const auto Byte = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
    const uint8_t First = Byte(At);
    size_t Length;
    if (First < 0x80) {
        Code = First;
        return 1;
    }
    // 0xC0 and 0xC1 would only start overlong two-byte forms, so they start nothing.
    if (First >= 0xC2 && First <= 0xDF) {
        Length = 2;
        Code = First & 0x1F;
    } else if (First >= 0xE0 && First <= 0xEF) {
        Length = 3;
        Code = First & 0x0F;
    } else if (First >= 0xF0 && First <= 0xF4) {
        Length = 4;
        Code = First & 0x07;
    } else {
        return 0;
    }
    if (At + Length > Text.size())
        return 0;
    for (size_t I = 1; I < Length; ++I) {
        if ((Byte(At + I) & 0xC0) != 0x80)
            return 0;
        Code = Code << 6 | (Byte(At + I) & 0x3F);
    }
    // Indexed by Length; E0 80 80 decodes to 0, under 0x800, so it is rejected as overlong.
    const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return Length;
}
