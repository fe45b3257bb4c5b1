/*
 * Reads the user's decimal separator as UTF-16.
 */
#include "platform/UserLocale.h"

#include <windows.h>

std::u16string UserDecimalSymbol() {
    wchar_t Symbol[8] = {};
    const int Length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, Symbol, int(std::size(Symbol)));
    // Length counts the ending null: 0 (a failure, or a symbol too long for the buffer) or 1 gives
    // ".".
    if (Length <= 1)
        return u".";
    return std::u16string(reinterpret_cast<const char16_t*>(Symbol), size_t(Length - 1));
}
