#include "core/NumberFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A magnitude rounded to 18 significant digits: Digit[0] (not '0') to Digit[17], standing for
// Digit[0].Digit[1]...Digit[17] x 10^Exponent.
struct TDigits18 {
    char Digit[18];
    int Exponent;
};

// std::to_chars with a precision rounds from the exact binary value to nearest, ties to even, and
// never looks at a locale: exactly the first rounding both formats ask for.
void RoundTo18DigitsByToChars(double Magnitude, TDigits18& Out) {
    char Buffer[32]; // "d.ddddddddddddddddde+dd", at most 24 bytes
    const std::to_chars_result Result =
        std::to_chars(Buffer, Buffer + sizeof Buffer, Magnitude, std::chars_format::scientific, 17);
    Out.Digit[0] = Buffer[0];
    std::memcpy(Out.Digit + 1, Buffer + 2, 17);
    int Exponent = 0;
    for (const char* P = Buffer + 21; P < Result.ptr; ++P)
        Exponent = Exponent * 10 + (*P - '0');
    Out.Exponent = Buffer[20] == '-' ? -Exponent : Exponent;
}

// The integer rounding needs a 128-bit type, which 32-bit targets (i686) lack: there to_chars
// alone rounds, to the same digits, only slower.
#if defined(__SIZEOF_INT128__)
using TUInt128 = unsigned __int128;

constexpr int MaxScale = 32; // 5^32 < 2^75, so a 53-bit mantissa times it fits 128 bits
constexpr std::array<TUInt128, MaxScale + 1> PowersOf5 = [] {
    std::array<TUInt128, MaxScale + 1> Powers{};
    Powers[0] = 1;
    for (int I = 1; I <= MaxScale; ++I)
        Powers[I] = Powers[I - 1] * 5;
    return Powers;
}();
constexpr std::uint64_t TenTo17 = 100000000000000000u;
constexpr std::uint64_t TenTo18 = 10 * TenTo17;

// The same rounding in integer arithmetic, about three times faster than to_chars, for the
// magnitudes from about 10^-15 to 10^15 that voltages have. Magnitude = Mantissa x 2^Exponent;
// times 10^Scale that is Mantissa x 5^Scale / 2^Shift, an exact 128-bit fraction: its quotient is
// the 18 digits and its remainder, against half of 2^Shift, decides the rounding. Returns false
// outside that range.
bool RoundTo18DigitsExactly(double Magnitude, TDigits18& Out) {
    const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Magnitude);
    const int BiasedExponent = static_cast<int>(Bits >> 52);
    if (BiasedExponent == 0)
        return false; // subnormal
    const std::uint64_t Mantissa = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int Exponent = BiasedExponent - 1075;
    // floor(log10(2^(Exponent + 52))): the decimal exponent of the leading digit, or one less.
    const int Decade = ((Exponent + 52) * 78913) >> 18;
    for (int Scale = 17 - Decade; Scale >= 16 - Decade; --Scale) {
        const int Shift = -(Exponent + Scale);
        if (Scale < 0 || Scale > MaxScale || Shift < 1 || Shift > 127)
            return false;
        const TUInt128 Scaled = Mantissa * PowersOf5[Scale];
        std::uint64_t Quotient = static_cast<std::uint64_t>(Scaled >> Shift);
        if (Quotient >= TenTo18)
            continue; // the estimate was one decade low
        if (Quotient < TenTo17)
            return false; // or high, which the estimate should never be
        const TUInt128 Remainder = Scaled & ((TUInt128{1} << Shift) - 1);
        const TUInt128 Half = TUInt128{1} << (Shift - 1);
        if (Remainder > Half || (Remainder == Half && Quotient % 2 == 1))
            ++Quotient;
        int DecimalExponent = 17 - Scale;
        if (Quotient == TenTo18) {
            Quotient = TenTo17;
            ++DecimalExponent;
        }
        std::to_chars(Out.Digit, Out.Digit + 18, Quotient);
        Out.Exponent = DecimalExponent;
        return true;
    }
    return false;
}

#else
bool RoundTo18DigitsExactly(double, TDigits18&) {
    return false;
}
#endif

void RoundTo18Digits(double Magnitude, TDigits18& Out) {
    if (!RoundTo18DigitsExactly(Magnitude, Out))
        RoundTo18DigitsByToChars(Magnitude, Out);
}

// Keeps the first Count digits, adding one to the last of them when the next digit is 5 or more
// (half-up on the already rounded string, so an 18-digit tie is not rounded to even a second
// time). A carry out of the first digit leaves the single digit 1 one decade higher. Returns how
// many digits remain once trailing zeros are dropped.
int RoundHalfUp(TDigits18& Digits, int Count) {
    if (Digits.Digit[Count] >= '5') {
        int I = Count - 1;
        while (I >= 0 && Digits.Digit[I] == '9')
            Digits.Digit[I--] = '0';
        if (I < 0) {
            Digits.Digit[0] = '1';
            ++Digits.Exponent;
            return 1;
        }
        ++Digits.Digit[I];
    }
    while (Count > 1 && Digits.Digit[Count - 1] == '0')
        --Count;
    return Count;
}

char* PutText(char* Out, const char* Text) {
    const std::size_t Length = std::strlen(Text);
    std::memcpy(Out, Text, Length);
    return Out + Length;
}

// d[,ddd]E[-]x: the first digit, the others after the separator, then the decimal exponent.
char* PutExponentForm(char* Out, const TDigits18& Digits, int Count, char DecimalSeparator) {
    *Out++ = Digits.Digit[0];
    if (Count > 1) {
        *Out++ = DecimalSeparator;
        std::memcpy(Out, Digits.Digit + 1, Count - 1);
        Out += Count - 1;
    }
    *Out++ = 'E';
    int Exponent = Digits.Exponent;
    if (Exponent < 0) {
        *Out++ = '-';
        Exponent = -Exponent;
    }
    return std::to_chars(Out, Out + 3, Exponent).ptr;
}

} // namespace

char* PutGeneral(char* Out, double Value, char DecimalSeparator) {
    if (std::isnan(Value))
        return PutText(Out, "NAN");
    if (std::isinf(Value))
        return PutText(Out, Value < 0 ? "-INF" : "INF");
    if (Value == 0) {
        *Out++ = '0';
        return Out;
    }
    if (Value < 0)
        *Out++ = '-';
    TDigits18 Digits;
    RoundTo18Digits(std::fabs(Value), Digits);
    const int Count = RoundHalfUp(Digits, 15);
    // The rounded magnitude is 0.d1 d2 ... dCount x 10^E.
    const int E = Digits.Exponent + 1;
    if (E > 0 && E <= 15) {
        if (Count <= E) {
            std::memcpy(Out, Digits.Digit, Count);
            Out += Count;
            std::memset(Out, '0', E - Count);
            Out += E - Count;
        } else {
            std::memcpy(Out, Digits.Digit, E);
            Out += E;
            *Out++ = DecimalSeparator;
            std::memcpy(Out, Digits.Digit + E, Count - E);
            Out += Count - E;
        }
        return Out;
    }
    if (E >= -3 && E <= 0) {
        *Out++ = '0';
        *Out++ = DecimalSeparator;
        std::memset(Out, '0', -E);
        Out += -E;
        std::memcpy(Out, Digits.Digit, Count);
        return Out + Count;
    }
    return PutExponentForm(Out, Digits, Count, DecimalSeparator);
}

void AppendGeneral(std::string& Text, double Value, char DecimalSeparator) {
    char Buffer[GeneralMaxLength];
    Text.append(Buffer, PutGeneral(Buffer, Value, DecimalSeparator));
}

std::string FormatGeneral(double Value, char DecimalSeparator) {
    std::string Text;
    AppendGeneral(Text, Value, DecimalSeparator);
    return Text;
}

void AppendFixed3(std::string& Text, double Value, char DecimalSeparator) {
    if (std::isnan(Value)) {
        Text += "NAN";
        return;
    }
    if (std::isinf(Value)) {
        Text += Value < 0 ? "-INF" : "INF";
        return;
    }
    char Buffer[48];
    char* Out = Buffer;
    const double Magnitude = std::fabs(Value);
    if (Magnitude >= 1e16) {
        if (Value < 0)
            *Out++ = '-';
        TDigits18 Digits;
        RoundTo18Digits(Magnitude, Digits);
        Out = PutExponentForm(Out, Digits, RoundHalfUp(Digits, 16), DecimalSeparator);
    } else {
        // Below 10^16 the rounded magnitude in thousandths stays under 10^19 and fits 64 bits.
        std::uint64_t Thousandths = 0;
        if (Magnitude != 0) {
            TDigits18 Digits;
            RoundTo18Digits(Magnitude, Digits);
            // Digit[I] stands for 10^(Exponent - I). The last digit kept is the third decimal, or
            // the 16th significant digit when that comes first; the places after it print as 0.
            const int ThirdDecimal = Digits.Exponent + 3;
            const int Last = std::min(ThirdDecimal, 15);
            if (Last >= -1) { // else even the first digit lies beyond the rounding digit
                for (int I = 0; I <= Last; ++I)
                    Thousandths = Thousandths * 10 + (Digits.Digit[I] - '0');
                if (Digits.Digit[Last + 1] >= '5')
                    ++Thousandths;
                for (int I = Last; I < ThirdDecimal; ++I)
                    Thousandths *= 10;
            }
        }
        if (Thousandths != 0 && Value < 0)
            *Out++ = '-';
        Out = std::to_chars(Out, Out + 20, Thousandths / 1000).ptr;
        *Out++ = DecimalSeparator;
        const unsigned Fraction = static_cast<unsigned>(Thousandths % 1000);
        *Out++ = static_cast<char>('0' + Fraction / 100);
        *Out++ = static_cast<char>('0' + Fraction / 10 % 10);
        *Out++ = static_cast<char>('0' + Fraction % 10);
    }
    Text.append(Buffer, Out);
}

std::string FormatFixed3(double Value, char DecimalSeparator) {
    std::string Text;
    AppendFixed3(Text, Value, DecimalSeparator);
    return Text;
}
