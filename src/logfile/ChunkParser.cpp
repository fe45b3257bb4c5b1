#include "logfile/ChunkParser.h"

#include "core/NumberFormat.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double PowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool IsDigit(char C) {
    return static_cast<unsigned char>(C - '0') < 10;
}

// A number as the general format writes it ("-2.4993896484375", "5E-5"), read at P and ending
// just before Stop: the mantissa's digits as an integer and a power of ten. When both are small
// enough (at most 19 digits, a mantissa below 2^53, a power within 10^±22), one multiplication
// or division of exact doubles gives the correctly rounded value, the same that from_chars gives.
// False for anything else, which the full parser then reads.
inline bool FastNumber(const char*& P, const char* End, char Decimal, double& Value) {
    const char* At = P;
    const bool Negative = At < End && *At == '-';
    At += Negative;
    uint64_t Mantissa = 0;
    int Digits = 0;
    int Scale = 0;
    while (At < End && IsDigit(*At)) {
        Mantissa = Mantissa * 10 + static_cast<uint64_t>(*At++ - '0');
        ++Digits;
    }
    if (Digits == 0)
        return false;
    if (At < End && *At == Decimal) {
        ++At;
        const char* Fraction = At;
        while (At < End && IsDigit(*At)) {
            Mantissa = Mantissa * 10 + static_cast<uint64_t>(*At++ - '0');
            ++Digits;
        }
        if (At == Fraction)
            return false;
        Scale = -static_cast<int>(At - Fraction);
    }
    if (Digits > 19)
        return false;
    if (At < End && *At == 'E') {
        ++At;
        const bool Down = At < End && *At == '-';
        At += Down;
        int Exponent = 0;
        const char* First = At;
        while (At < End && IsDigit(*At) && At - First < 4)
            Exponent = Exponent * 10 + (*At++ - '0');
        if (At == First || (At < End && IsDigit(*At)))
            return false;
        Scale += Down ? -Exponent : Exponent;
    }
    if (Mantissa >= (uint64_t{1} << 53) || Scale < -22 || Scale > 22)
        return false;
    const double Magnitude = Scale < 0 ? static_cast<double>(Mantissa) / PowersOf10[-Scale]
                                       : static_cast<double>(Mantissa) * PowersOf10[Scale];
    Value = Negative ? -Magnitude : Magnitude;
    P = At;
    return true;
}

// A row as the program writes it, read in one pass: on success Line moves past its LF. Anything
// unusual (a NAN, a long number, a bad line) is left to ParseRow, which reads every row this
// one reads the same.
inline bool FastRow(const char*& Line, const char* End, char Separator, char Decimal,
                    TRowValues& Row) {
    const char* P = Line;
    uint64_t Time = 0;
    const char* First = P;
    while (P < End && IsDigit(*P) && P - First < 10)
        Time = Time * 10 + static_cast<uint64_t>(*P++ - '0');
    if (P == First || P == End || *P != Separator || Time > 0xFFFFFFFFu)
        return false;
    ++P;
    if (!FastNumber(P, End, Decimal, Row.Volts[0]) || P == End || *P != Separator)
        return false;
    ++P;
    if (!FastNumber(P, End, Decimal, Row.Volts[1]))
        return false;
    if (P < End && *P == '\r')
        ++P;
    if (P == End || *P != '\n')
        return false;
    Row.Time = static_cast<uint32_t>(Time);
    Line = P + 1;
    return true;
}

void AddRow(TParsedChunk& Chunk, const TRowValues& Row, uint32_t Start) {
    Chunk.Times.push_back(Row.Time);
    Chunk.Volts[0].push_back(Row.Volts[0]);
    Chunk.Volts[1].push_back(Row.Volts[1]);
    Chunk.RowStarts.push_back(Start);
    for (int Channel = 0; Channel < 2; ++Channel)
        if (Chunk.FloatHolds[Channel] && !FloatHolds(Row.Volts[Channel]))
            Chunk.FloatHolds[Channel] = false;
}

} // namespace

void TParsedChunk::Clear() {
    Bytes = 0;
    OverlongBefore = 0;
    Lines = 0;
    Times.clear();
    Volts[0].clear();
    Volts[1].clear();
    RowStarts.clear();
    BadLines.clear();
    BadFaults.clear();
    FloatHolds[0] = FloatHolds[1] = true;
}

bool FloatHolds(double Value) {
    if (std::isnan(Value))
        return true;
    // A finite value beyond float's reach would become infinite (and the cast is undefined).
    if (std::isfinite(Value) && std::fabs(Value) > std::numeric_limits<float>::max())
        return false;
    const float Single = static_cast<float>(Value);
    if (static_cast<double>(Single) == Value)
        return true;
    // Not the same double, but the 15 digits shown may still be the same: 0.9999847412109375 (a
    // float) is written 0.999984741210938, which reads back as a double next to it.
    char Text[GeneralMaxLength];
    char SingleText[GeneralMaxLength];
    const char* TextEnd = PutGeneral(Text, Value, '.');
    const char* SingleEnd = PutGeneral(SingleText, Single, '.');
    return TextEnd - Text == SingleEnd - SingleText &&
           std::memcmp(Text, SingleText, static_cast<size_t>(TextEnd - Text)) == 0;
}

void ParseChunk(const char* Data, size_t Size, TLogForm Form, TParsedChunk& Chunk) {
    // A program's row is about 36 bytes; reserving for that saves most regrowth.
    const size_t Expected = Size / 32 + 1;
    Chunk.Times.reserve(Expected);
    Chunk.Volts[0].reserve(Expected);
    Chunk.Volts[1].reserve(Expected);
    Chunk.RowStarts.reserve(Expected);
    Chunk.Bytes = Size;

    const char* Line = Data;
    const char* const End = Data + Size;
    const char Separator = FieldSeparator(Form);
    const char Decimal = DecimalSymbol(Form);
    uint64_t Index = 0;
    TRowValues Row;
    while (Line < End) {
        const char* Start = Line;
        if (FastRow(Line, End, Separator, Decimal, Row)) {
            AddRow(Chunk, Row, static_cast<uint32_t>(Start - Data));
            ++Index;
            continue;
        }
        const char* Feed = static_cast<const char*>(std::memchr(Line, '\n', End - Line));
        if (!Feed)
            Feed = End; // not reached with whole lines; kept safe all the same
        const TLineFault Fault = ParseRow(Line, Feed, Form, Row);
        if (Fault == TLineFault::None) {
            AddRow(Chunk, Row, static_cast<uint32_t>(Line - Data));
        } else {
            Chunk.BadLines.push_back(static_cast<uint32_t>(Index));
            Chunk.BadFaults.push_back(Fault);
        }
        ++Index;
        Line = Feed + 1;
    }
    Chunk.Lines = Index;
}
