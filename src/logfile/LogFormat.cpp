/*
 * Reads log text in two forms that differ in field separator and decimal symbol. RecogniseHeader
 * tells the form from the header line by exact comparison. ParseRow then splits a data line into a
 * 32-bit time stamp and two voltages, returning a TLineFault that says why a line is not a row.
 * The remaining functions give the texts used in messages about forms, the header and faults.
 */
#include "logfile/LogFormat.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// ASCII letters only, whatever the locale.
bool IsLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// A voltage field. from_chars takes "nan" and "inf" in any case and never a comma, so the
// spellings the program does not write are turned away before it, and a comma-form number is
// handed over with a point in place of its comma.
bool ParseNumber(const char* Begin, const char* End, char Decimal, double& Value) {
    const size_t Length = static_cast<size_t>(End - Begin);
    if (Length == 0)
        return false;
    // Skips one leading minus. Only the exact upper-case words INF, -INF and NAN pass, so "inf",
    // "Infinity" and "-NAN" fail.
    const char* Body = *Begin == '-' ? Begin + 1 : Begin;
    if (Body < End && IsLetter(*Body)) {
        const std::string_view Word(Body, static_cast<size_t>(End - Body));
        if (Word == "INF") {
            Value = Body == Begin ? std::numeric_limits<double>::infinity()
                                  : -std::numeric_limits<double>::infinity();
            return true;
        }
        if (Word == "NAN" && Body == Begin) {
            Value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        return false;
    }
    // Anything longer than a 15-digit number with exponent and sign is not one of the program's.
    constexpr size_t MaxNumber = 64;
    // The length is checked before the copy, so Copy can never overflow.
    if (Length > MaxNumber)
        return false;
    const char* From = Begin;
    const char* To = End;
    char Copy[MaxNumber];
    // In the comma form a point is refused and each comma becomes a point: "-1,25" is read as
    // -1.25, while "1.5" fails.
    if (Decimal != '.') {
        for (size_t I = 0; I < Length; ++I) {
            const char C = Begin[I];
            if (C == '.')
                return false;
            Copy[I] = C == Decimal ? '.' : C;
        }
        From = Copy;
        To = Copy + Length;
    }
    const std::from_chars_result Result =
        std::from_chars(From, To, Value, std::chars_format::general);
    // The whole field must be consumed; a value out of double's range sets an error code and fails
    // too.
    return Result.ec == std::errc() && Result.ptr == To;
}

bool ParseTime(const char* Begin, const char* End, uint32_t& Time) {
    // Requires a leading digit, so empty fields and signs fail before from_chars. A value above
    // 4294967295 fails as out of range.
    if (Begin == End || *Begin < '0' || *Begin > '9')
        return false;
    const std::from_chars_result Result = std::from_chars(Begin, End, Time);
    return Result.ec == std::errc() && Result.ptr == End;
}

} // namespace

char FieldSeparator(TLogForm Form) {
    return Form == TLogForm::Comma ? ';' : ',';
}

char DecimalSymbol(TLogForm Form) {
    return Form == TLogForm::Comma ? ',' : '.';
}

std::string FormName(TLogForm Form) {
    return Form == TLogForm::Comma ? "comma form (';' between fields, ',' in numbers)"
                                   : "point form (',' between fields)";
}

std::optional<TLogForm> RecogniseHeader(std::string_view Line) {
    // Dropping a trailing CR lets a header ending in CR LF match.
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    for (const TLogForm Form : {TLogForm::Point, TLogForm::Comma}) {
        const char S = FieldSeparator(Form);
        // The same header for both forms, differing only in the separator between the three quoted
        // fields.
        const std::string Expected = std::string("\"\xB5s\"") + S + "\"A/D 0\"" + S + "\"A/D 1\"";
        if (Line == Expected)
            return Form;
    }
    return std::nullopt;
}

std::string ExpectedHeaderText() {
    return "\"\u00B5s\",\"A/D 0\",\"A/D 1\" (or with ';' between the fields), µ being the "
           "Windows-1252 byte 0xB5";
}

std::string FaultText(TLineFault Fault) {
    switch (Fault) {
    case TLineFault::None:
        return "a row";
    case TLineFault::Empty:
        return "an empty line";
    case TLineFault::TooLong:
        return "a line of more than " + std::to_string(MaxLineBytes) + " bytes";
    case TLineFault::FieldCount:
        return "not three fields";
    case TLineFault::BadTime:
        return "a time stamp that is not a whole number from 0 to 4294967295";
    case TLineFault::BadNumber:
        return "a voltage that is not a number";
    }
    // Reached only for a value outside the listed faults.
    return "a bad line";
}

TLineFault ParseRow(const char* Begin, const char* End, TLogForm Form, TRowValues& Row) {
    // The length as the reader counts it when it skips a long line: CR included.
    if (static_cast<size_t>(End - Begin) > MaxLineBytes)
        return TLineFault::TooLong;
    if (End > Begin && End[-1] == '\r')
        --End;
    if (Begin == End)
        return TLineFault::Empty;
    const char Separator = FieldSeparator(Form);
    // Exactly two separators are required; a third one, or fewer, gives FieldCount. In the point
    // form, "12,1.5,2" splits into "12", "1.5" and "2".
    const char* First = static_cast<const char*>(std::memchr(Begin, Separator, End - Begin));
    if (!First)
        return TLineFault::FieldCount;
    const char* Second =
        static_cast<const char*>(std::memchr(First + 1, Separator, End - (First + 1)));
    if (!Second || std::memchr(Second + 1, Separator, End - (Second + 1)))
        return TLineFault::FieldCount;
    // Faults are reported in a fixed order: length, empty line, field count, time stamp, then
    // voltages.
    if (!ParseTime(Begin, First, Row.Time))
        return TLineFault::BadTime;
    const char Decimal = DecimalSymbol(Form);
    if (!ParseNumber(First + 1, Second, Decimal, Row.Volts[0]) ||
        !ParseNumber(Second + 1, End, Decimal, Row.Volts[1]))
        return TLineFault::BadNumber;
    return TLineFault::None;
}
