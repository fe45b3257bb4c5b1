#include "DecimalSeparator.h"

#include "Windows1252.h"

namespace {

// Anything a reader of the numbers would take for part of the value is no separator.
char Usable(char C) {
    if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == 'E' || C == 'e')
        return '.';
    return C;
}

} // namespace

char DecimalSeparatorOf(const QLocale& Locale) {
    const QString Symbol = Locale.decimalPoint();
    if (Symbol.size() != 1)
        return '.';
    // Asked for at every read: the common case, a character of ASCII, which the code page keeps
    // as it is, is answered without looking through the upper half.
    const char16_t Unicode = Symbol.front().unicode();
    if (Unicode < 0x20) // a control character would break a row
        return '.';
    if (Unicode < 0x80)
        return Usable(static_cast<char>(Unicode));
    for (unsigned Byte = 0x80; Byte <= 0xFF; ++Byte) {
        const char C = static_cast<char>(Byte);
        if (QString::fromStdString(Windows1252ToUtf8(std::string_view(&C, 1))) == Symbol)
            return C;
    }
    return '.';
}
