#pragma once

// The decimal separator the number formats use: one Windows-1252 byte, made from the symbol of the
// user's regional settings (which the platform layer reads).

#include <string_view>

// The symbol as a Windows-1252 byte; a point when the symbol is not one character of that code
// page (an Arabic decimal separator, for instance) or could be mistaken for a digit, a sign or a
// line break.
char DecimalSeparatorFromSymbol(std::u16string_view Symbol);
