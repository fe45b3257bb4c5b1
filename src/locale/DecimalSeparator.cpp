/*
 * Reads the user's decimal symbol and reduces it to one separator byte.
 */
#include "locale/DecimalSeparator.h"

#include "core/DecimalSymbol.h"
#include "platform/UserLocale.h"

char UserDecimalSeparator() {
    return DecimalSeparatorFromSymbol(UserDecimalSymbol());
}
