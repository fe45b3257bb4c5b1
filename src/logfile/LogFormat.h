#pragma once

// The syntax of the logs this program writes, read back: the header line that tells the two forms
// apart, and one row. Point form: `"µs","A/D 0","A/D 1"`, rows `2,1.25,-0.5`. Comma form (a locale
// whose decimal symbol is the comma): `;` between the fields, header included, rows `2;1,25;-0,5`.
// Lines end with CR LF as written; a bare LF is read the same, so a log that went through a tool
// that changed its line ends still reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TLogForm { Point, Comma };

// The field separator and the decimal symbol of a form.
char FieldSeparator(TLogForm Form);
char DecimalSymbol(TLogForm Form);
// "point form (',' between fields)" or "comma form (';' between fields, ',' in numbers)".
std::string FormName(TLogForm Form);

// The form whose header Line is (without its LF; a CR before it is allowed), or none.
std::optional<TLogForm> RecogniseHeader(std::string_view Line);
// What a header looks like, for the message that refuses a file, in UTF-8.
std::string ExpectedHeaderText();

// The longest line read as a line: a program's row is at most 62 bytes, so anything near this
// is junk, skipped without being held in memory.
inline constexpr size_t MaxLineBytes = 4096;

// Why a line is not a row. In the order in which they are tested.
enum class TLineFault : uint8_t {
    None,
    Empty,      // nothing but the line end
    TooLong,    // more than MaxLineBytes
    FieldCount, // not three fields
    BadTime,    // not an unsigned 32-bit decimal time stamp
    BadNumber,  // a voltage that is not a number as the program writes them
};
// "an empty line", "not three fields", ...
std::string FaultText(TLineFault Fault);

// One row's values.
struct TRowValues {
    uint32_t Time = 0;
    double Volts[2] = {0, 0};
};

// Reads the line [Begin, End) (without its LF; a CR before it is allowed) as a row of Form. A
// line of more than MaxLineBytes, its CR counted, is too long whatever it holds.
// Numbers: an optional '-', digits with the form's decimal symbol and an exponent as the general
// format writes them (also a lower-case 'e' or a '+' in the exponent), at most 64 characters, and
// "NAN", "INF", "-INF" exactly; anything out of double's range (1e400) is not a number.
TLineFault ParseRow(const char* Begin, const char* End, TLogForm Form, TRowValues& Row);
