#include "platform/UserLocale.h"

#include <QLocale>

// The decimal separator of the user's system locale as Qt reports it, such as a comma in a German
// locale.
std::u16string UserDecimalSymbol() {
    return QLocale::system().decimalPoint().toStdU16String();
}
