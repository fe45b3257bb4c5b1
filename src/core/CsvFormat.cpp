#include "core/CsvFormat.h"

#include "core/Exceptions.h"
#include "core/NumberFormat.h"

#include <charconv>
#include <cmath>

bool TryTicksToMicroseconds(double Ticks, std::uint32_t& Microseconds) noexcept {
    // Ties to even spelt out rather than taken from the thread's rounding mode. x - trunc(x) is
    // exact, and for a tie n + 0.5 the even neighbour is twice the rounding of x / 2.
    double Rounded = std::round(Ticks);
    if (std::fabs(Ticks - std::trunc(Ticks)) == 0.5)
        Rounded = 2.0 * std::round(Ticks / 2.0);
    // Written so that NaN fails the test too; -2^63 fits, 2^63 does not.
    if (!(Rounded >= -0x1p63 && Rounded < 0x1p63))
        return false;
    const std::int64_t Count = static_cast<std::int64_t>(Rounded);
    // The arithmetic shift floors negative counts as well: -32 gives 4294967295.
    Microseconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(Count >> 5));
    return true;
}

std::uint32_t TicksToMicroseconds(double Ticks) {
    std::uint32_t Microseconds = 0;
    if (!TryTicksToMicroseconds(Ticks, Microseconds))
        throw EInvalidOp("Invalid floating point operation");
    return Microseconds;
}

char CsvFieldSeparator(char DecimalSeparator) {
    return DecimalSeparator == ',' ? ';' : ',';
}

std::string CsvHeader(char DecimalSeparator) {
    const char Separator = CsvFieldSeparator(DecimalSeparator);
    std::string Header = "\"\xB5s\"";
    Header += Separator;
    Header += "\"A/D 0\"";
    Header += Separator;
    Header += "\"A/D 1\"\r\n";
    return Header;
}

void AppendCsvRow(std::string& Text, std::uint32_t Timestamp, double Volts0, double Volts1,
                  char DecimalSeparator) {
    // The row is assembled on the stack and appended once: this runs for every scan, 42 per tick.
    const char Separator = CsvFieldSeparator(DecimalSeparator);
    char Row[10 + 1 + GeneralMaxLength + 1 + GeneralMaxLength + 2];
    char* Out = std::to_chars(Row, Row + 10, Timestamp).ptr;
    *Out++ = Separator;
    Out = PutGeneral(Out, Volts0, DecimalSeparator);
    *Out++ = Separator;
    Out = PutGeneral(Out, Volts1, DecimalSeparator);
    *Out++ = '\r';
    *Out++ = '\n';
    Text.append(Row, Out);
}

std::string ConcatStrings(const std::vector<std::string>& Strings) {
    std::size_t Length = 0;
    for (const std::string& S : Strings)
        Length += S.size();
    std::string Result;
    Result.reserve(Length);
    for (const std::string& S : Strings)
        Result += S;
    return Result;
}
