#pragma once

// The decimal separator of the numbers the programs write: one Windows-1252 byte, made from the
// decimal symbol of the regional settings by the one rule here. The window and the recorder both
// ask here, so they write the same bytes for the same settings; the platform layer only reads the
// system's symbol (platform/UserLocale.h).

#include <string_view>

// The symbol as a Windows-1252 byte; a point when the symbol is not one character of that code
// page (an Arabic decimal separator, for instance) or could be mistaken for a digit, a sign or a
// line break.
char DecimalSeparatorFromSymbol(std::u16string_view Symbol);

// The separator of the user's regional settings, read when asked.
char UserDecimalSeparator();

// The separator a given locale stands for, for the window's tests and tools that pick a locale
// rather than take the user's: a QLocale, whose decimalPoint() is the symbol. A template, so that
// this layer stays without Qt.
template <class TLocale> char DecimalSeparatorOf(const TLocale& Locale) {
    return DecimalSeparatorFromSymbol(Locale.decimalPoint().toStdU16String());
}
