#include "DecimalSeparator.h"

#include "Windows1252.h"

char DecimalSeparatorOf(const QLocale& Locale) {
    const QString Symbol = Locale.decimalPoint();
    if (Symbol.size() != 1)
        return '.';
    for (unsigned Byte = 0x20; Byte <= 0xFF; ++Byte) {
        const char C = static_cast<char>(Byte);
        if (QString::fromStdString(Windows1252ToUtf8(std::string_view(&C, 1))) != Symbol)
            continue;
        // Anything a reader of the numbers would take for part of the value, or that would break
        // a row, is no separator.
        if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == 'E' || C == 'e')
            return '.';
        return C;
    }
    return '.';
}
