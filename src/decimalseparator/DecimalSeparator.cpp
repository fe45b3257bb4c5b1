#include "decimalseparator/DecimalSeparator.h"

#include "core/Windows1252.h"
#include "platform/UserLocale.h"

namespace {

// Anything a reader of the numbers would take for part of the value is no separator.
char Usable(char C) {
    if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == 'E' || C == 'e')
        return '.';
    return C;
}

// The UTF-8 form of one UTF-16 unit from the Basic Multilingual Plane.
std::string Utf8Of(char16_t Unit) {
    std::string Text;
    if (Unit < 0x800) {
        Text += char(0xC0 | (Unit >> 6));
    } else {
        Text += char(0xE0 | (Unit >> 12));
        Text += char(0x80 | ((Unit >> 6) & 0x3F));
    }
    Text += char(0x80 | (Unit & 0x3F));
    return Text;
}

} // namespace

char DecimalSeparatorFromSymbol(std::u16string_view Symbol) {
    if (Symbol.size() != 1)
        return '.';
    // The common case, a character of ASCII, which the code page keeps as it is, is answered
    // without looking through the upper half.
    const char16_t Unicode = Symbol.front();
    if (Unicode < 0x20) // a control character would break a row
        return '.';
    if (Unicode < 0x80)
        return Usable(static_cast<char>(Unicode));
    if (Unicode >= 0xD800 && Unicode < 0xE000) // half of a pair: no character of the code page
        return '.';
    const std::string Wanted = Utf8Of(Unicode);
    for (unsigned Byte = 0x80; Byte <= 0xFF; ++Byte) {
        const char C = static_cast<char>(Byte);
        if (Windows1252ToUtf8(std::string_view(&C, 1)) == Wanted)
            return C;
    }
    return '.';
}

char UserDecimalSeparator() {
    return DecimalSeparatorFromSymbol(UserDecimalSymbol());
}
