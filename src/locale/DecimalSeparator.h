#pragma once

// The decimal separator of the user's regional settings, as the number formats take it: the
// platform's reading of the symbol, made one Windows-1252 byte by the one rule for it. The window
// and the recorder both ask here, so they write the same bytes for the same settings.

char UserDecimalSeparator();
