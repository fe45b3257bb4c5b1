#pragma once

// The decimal symbol of the user's regional settings, as the system gives it. On Windows that is
// asked of the system each time (GetLocaleInfoEx), so a change in the regional settings applies
// from the next number on. On Linux it comes from QtCore's reading of the locale (LC_ALL,
// LC_NUMERIC, LANG), the same way for the window and the recorder, read when asked.
//
// A library of its own (questrovia_platform_locale): on Linux it needs QtCore, which the
// programs that carry no Qt on Windows must not pull in there.

#include <string>

std::u16string UserDecimalSymbol();
