#pragma once

// The decimal separator a given Qt locale stands for, by the program's one rule: for tests and
// tools that pick a locale rather than take the user's.

#include "core/DecimalSymbol.h"

#include <QLocale>

inline char DecimalSeparatorOf(const QLocale& Locale) {
    return DecimalSeparatorFromSymbol(Locale.decimalPoint().toStdU16String());
}
