#include "DecimalSeparator.h"

#include "DecimalSymbol.h"
#include "UserLocale.h"

char UserDecimalSeparator() {
    return DecimalSeparatorFromSymbol(UserDecimalSymbol());
}
