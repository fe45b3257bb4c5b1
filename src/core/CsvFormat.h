#pragma once

// Every byte of a log file: the header line, the time stamp of a scan in microseconds and the row
// of one scan. Texts are Windows-1252 bytes with CR LF line ends, whatever the platform.
//
// The fields are separated by commas, except when the decimal separator itself is the comma: then
// by semicolons, header included, so that the file can still be split into its three columns (the
// form spreadsheet programs expect in locales with a decimal comma).

#include <cstdint>
#include <string>
#include <vector>

// The device's tick count as microseconds: rounded to the nearest integer (ties to even) as a
// signed 64-bit number, floor-divided by 32, low 32 bits kept, so the value wraps after about
// 71.6 minutes. NaN or a value whose rounding does not fit 64 bits raises EInvalidOp
// "Invalid floating point operation".
std::uint32_t TicksToMicroseconds(double Ticks);
// The same without raising: false, and Microseconds untouched, where TicksToMicroseconds raises.
bool TryTicksToMicroseconds(double Ticks, std::uint32_t& Microseconds) noexcept;

// ',' normally, ';' when the decimal separator is ','.
char CsvFieldSeparator(char DecimalSeparator);

// "µs","A/D 0","A/D 1" with µ as the byte 0xB5 and CR LF: 22 bytes.
std::string CsvHeader(char DecimalSeparator);

// Appends the row of one scan: the time stamp in unsigned decimal, then both voltages in the
// general number format, then CR LF.
void AppendCsvRow(std::string& Text, std::uint32_t Timestamp, double Volts0, double Volts1,
                  char DecimalSeparator);

// The strings joined in order with no separator, allocated once at the final length.
std::string ConcatStrings(const std::vector<std::string>& Strings);
