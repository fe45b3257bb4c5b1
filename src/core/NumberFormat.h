#pragma once

// The two ways the program writes a voltage as text: the general format with 15 significant
// digits used in the CSV rows, and the fixed format with three decimals used by the live labels.
// Both take the decimal separator as a parameter (one Windows-1252 byte chosen by the window from
// the user's locale), so neither depends on the process's global locale, and both give the same
// text for the same double on every machine.

#include <string>

// Appends Value in the general format: 15 significant digits (the magnitude is first rounded to
// 18 digits, ties to even, then half-up on the 16th), plain notation while the decimal exponent
// allows it and d.dddE-5 / d.dddE20 otherwise; "NAN", "INF", "-INF"; zeros of either sign as 0.
void AppendGeneral(std::string& Text, double Value, char DecimalSeparator);
std::string FormatGeneral(double Value, char DecimalSeparator);

// Appends Value with exactly three decimals (half-up from the 18-digit rounding, no sign when the
// result is zero); never more than 16 significant digits, and magnitudes from 10^16 up in the
// exponent form of the general format with 16 digits.
void AppendFixed3(std::string& Text, double Value, char DecimalSeparator);
std::string FormatFixed3(double Value, char DecimalSeparator);

// The general format written straight into a buffer of at least GeneralMaxLength bytes, for
// callers that assemble a whole line before appending it; returns the end of what was written.
inline constexpr int GeneralMaxLength = 24;
char* PutGeneral(char* Out, double Value, char DecimalSeparator);
