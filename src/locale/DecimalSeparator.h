#pragma once

// The decimal symbol the number formats use: one Windows-1252 byte, taken from the user's locale
// each time a number is formatted, so that a change of the locale applies from the next number on.

#include <QLocale>

// The locale's decimal symbol as a Windows-1252 byte; a point when the symbol is not one character
// of that code page (an Arabic decimal separator, for instance) or could be mistaken for a digit,
// a sign or a line break.
char DecimalSeparatorOf(const QLocale& Locale);
