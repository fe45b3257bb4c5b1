// Compares both number formats with a slow reference over a million doubles. The reference shares
// nothing with the code under test: its digits come from printf, whose conversion of a double is
// exact in glibc, and every rounding is done by hand on decimal strings.

#include "core/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// 400000 + 100000 + 8 x 65536 + 250000 values, over a million; sanitizer and unoptimised builds
// check every Stride-th only, to stay fast.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
constexpr int Stride = 16;
#else
constexpr int Stride = 1;
#endif

// A positive decimal number 0.Digits x 10^Exponent.
struct TDecimal {
    std::string Digits;
    int Exponent;
};

TDecimal PrintfDigits(double Magnitude, int Precision) {
    std::vector<char> Buffer(Precision + 32);
    std::snprintf(Buffer.data(), Buffer.size(), "%.*e", Precision, Magnitude);
    const char* E = std::strchr(Buffer.data(), 'e');
    TDecimal Result;
    Result.Digits = Buffer[0];
    Result.Digits.append(static_cast<const char*>(Buffer.data()) + 2, E);
    Result.Exponent = std::atoi(E + 1) + 1;
    return Result;
}

// Adds one unit in the last place of the digit string; a carry out of the front gives "1000...".
void Increment(TDecimal& Number) {
    int I = static_cast<int>(Number.Digits.size()) - 1;
    for (; I >= 0 && Number.Digits[I] == '9'; --I)
        Number.Digits[I] = '0';
    if (I >= 0) {
        ++Number.Digits[I];
    } else {
        Number.Digits.insert(Number.Digits.begin(), '1');
        Number.Digits.pop_back();
        ++Number.Exponent;
    }
}

// The magnitude to 18 significant digits, to nearest, ties to even.
TDecimal Reference18(double Magnitude) {
    // 41 correctly rounded digits decide every case but one: digits 19 to 41 reading 5000...0 may
    // hide a value just above or below the tie. Then ask for every digit (a double has at most 767
    // significant ones).
    TDecimal Wide = PrintfDigits(Magnitude, 40);
    if (Wide.Digits.substr(18) == "5" + std::string(22, '0'))
        Wide = PrintfDigits(Magnitude, 1100);
    TDecimal Result{Wide.Digits.substr(0, 18), Wide.Exponent};
    const std::string Rest = Wide.Digits.substr(18);
    const bool AboveHalf =
        Rest[0] > '5' || (Rest[0] == '5' && Rest.find_first_not_of('0', 1) != std::string::npos);
    const bool Half = Rest[0] == '5' && !AboveHalf;
    if (AboveHalf || (Half && (Result.Digits[17] - '0') % 2 == 1))
        Increment(Result);
    return Result;
}

// The first Count digits, half-up on the next, trailing zeros dropped.
TDecimal KeepHalfUp(TDecimal Number, std::size_t Count) {
    const bool Up = Number.Digits[Count] >= '5';
    Number.Digits.resize(Count);
    if (Up)
        Increment(Number);
    while (Number.Digits.size() > 1 && Number.Digits.back() == '0')
        Number.Digits.pop_back();
    return Number;
}

std::string ExponentForm(const TDecimal& Number, char Separator) {
    std::string Text(1, Number.Digits[0]);
    if (Number.Digits.size() > 1)
        Text += Separator + Number.Digits.substr(1);
    return Text + "E" + std::to_string(Number.Exponent - 1);
}

std::string ReferenceGeneral(double Value, char Separator) {
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    if (Value == 0)
        return "0";
    const std::string Sign = Value < 0 ? "-" : "";
    const TDecimal Number = KeepHalfUp(Reference18(std::fabs(Value)), 15);
    const std::string& D = Number.Digits;
    const int E = Number.Exponent;
    const int K = static_cast<int>(D.size());
    if (E > 0 && E <= 15) {
        if (K <= E)
            return Sign + D + std::string(E - K, '0');
        return Sign + D.substr(0, E) + Separator + D.substr(E);
    }
    if (E >= -3 && E <= 0)
        return Sign + "0" + Separator + std::string(-E, '0') + D;
    return Sign + ExponentForm(Number, Separator);
}

std::string ReferenceFixed3(double Value, char Separator) {
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    if (Value == 0)
        return std::string("0") + Separator + "000";
    const TDecimal Number = Reference18(std::fabs(Value));
    if (Number.Exponent > 16) // 10^16 or more
        return (Value < 0 ? "-" : "") + ExponentForm(KeepHalfUp(Number, 16), Separator);
    // Written out in plain notation with four decimals to spare: "000...0ddd...ddd" with the
    // decimal point after IntegerDigits characters.
    const int Lead = Number.Exponent < 0 ? -Number.Exponent : 0;
    std::string Plain = std::string(Lead + 1, '0') + Number.Digits + std::string(25, '0');
    const int Point = 1 + Lead + Number.Exponent; // index of the first decimal
    const int FirstSignificant = 1 + Lead;        // index of Digits[0]
    // The last digit kept: the third decimal, or the 16th significant digit if that comes first.
    const int Last = std::min(Point + 2, FirstSignificant + 15);
    const bool Up = Plain[Last + 1] >= '5';
    for (std::size_t I = Last + 1; I < Plain.size(); ++I)
        Plain[I] = '0';
    if (Up) {
        int I = Last;
        for (; Plain[I] == '9'; --I)
            Plain[I] = '0';
        ++Plain[I]; // the zero in front of everything absorbs the last carry
    }
    std::string Integer = Plain.substr(0, Point);
    Integer.erase(0, std::min(Integer.find_first_not_of('0'), Integer.size() - 1));
    const std::string Decimals = Plain.substr(Point, 3);
    const bool Zero = Integer == "0" && Decimals == "000";
    return (Value < 0 && !Zero ? "-" : "") + Integer + Separator + Decimals;
}

class TDifferential : public ::testing::Test {
  protected:
    void Check(double Value) {
        const char Separator = Checked % 2 ? ',' : '.';
        ++Checked;
        const std::string General = FormatGeneral(Value, Separator);
        const std::string Fixed = FormatFixed3(Value, Separator);
        const std::string ExpectedGeneral = ReferenceGeneral(Value, Separator);
        const std::string ExpectedFixed = ReferenceFixed3(Value, Separator);
        if (General == ExpectedGeneral && Fixed == ExpectedFixed)
            return;
        if (++Failures <= 10) {
            std::uint64_t Bits;
            std::memcpy(&Bits, &Value, sizeof Bits);
            char Text[64];
            std::snprintf(Text, sizeof Text, "%a (bits %016llx)", Value,
                          static_cast<unsigned long long>(Bits));
            ADD_FAILURE() << Text << ": general " << General << " expected " << ExpectedGeneral
                          << "; fixed " << Fixed << " expected " << ExpectedFixed;
        }
    }
    void TearDown() override {
        EXPECT_EQ(Failures, 0) << "of " << Checked;
        RecordProperty("Checked", Checked);
    }
    std::mt19937_64 Random{20240501};
    int Checked = 0;
    int Failures = 0;
};

// Random bit patterns: every exponent, subnormals, both signs, NaN and infinities now and then.
TEST_F(TDifferential, RandomBitPatterns) {
    for (int I = 0; I < 400000 / Stride; ++I) {
        const std::uint64_t Bits = Random();
        double Value;
        std::memcpy(&Value, &Bits, sizeof Value);
        Check(Value);
    }
}

// Random values where the fixed format has all its cases: near zero, around the volt ranges, and
// up to and beyond 10^16.
TEST_F(TDifferential, RandomDecadesAroundTheFixedRange) {
    std::uniform_real_distribution<double> Decade(-8, 20);
    std::uniform_real_distribution<double> Mantissa(1, 10);
    for (int I = 0; I < 100000 / Stride; ++I) {
        const double Value = Mantissa(Random) * std::pow(10.0, std::floor(Decade(Random)));
        Check(I % 2 ? -Value : Value);
    }
}

// Powers of ten and their neighbours, where the digits roll over to a new decade, and the limits
// of the double format.
TEST_F(TDifferential, DecadeBoundariesAndLimits) {
    for (int Exponent = -330; Exponent <= 310; ++Exponent) {
        char Text[16];
        std::snprintf(Text, sizeof Text, "1e%d", Exponent);
        const double Power = std::strtod(Text, nullptr);
        for (const double Value :
             {Power, std::nextafter(Power, 0.0), std::nextafter(Power, INFINITY), Power * 0.5,
              Power * 5, Power * 0.9995, Power * 9.9995})
            Check(Value);
    }
    for (const double Value :
         {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::denorm_min(), 0x1p53, 0x1p53 + 2, 0x1p53 - 1, 0x1p63, 0.0})
        Check(Value);
}

// Every reading of a 16-bit converter in every range: k x span / 65536 + offset.
TEST_F(TDifferential, ConverterGrids) {
    const struct {
        double Span, Offset;
    } Ranges[] = {{10, 0}, {20, -10}, {5, 0}, {10, -5}, {2, 0}, {4, -2}, {1, 0}, {2, -1}};
    for (const auto& Range : Ranges)
        for (int K = 0; K < 65536; K += Stride)
            Check(K * Range.Span / 65536 + Range.Offset);
}

// Exact ties: j x 2^-Shift with j odd, whose decimal expansion j x 5^Shift has exactly Length
// digits, so its last digit 5 is a tie at digit Length - 1.
double ExactTie(std::mt19937_64& Random, int Length, int Shift) {
    unsigned __int128 Low = 1, Power = 1;
    for (int I = 1; I < Length; ++I)
        Low *= 10;
    for (int I = 0; I < Shift; ++I)
        Power *= 5;
    const unsigned __int128 MinJ = (Low + Power - 1) / Power, MaxJ = (Low * 10 - 1) / Power;
    const std::uint64_t Top = std::uint64_t{1} << 53;
    const std::uint64_t Hi = static_cast<std::uint64_t>(std::min<unsigned __int128>(MaxJ, Top - 1));
    const std::uint64_t Lo = static_cast<std::uint64_t>(MinJ);
    if (Lo > Hi)
        return NAN;
    const std::uint64_t J = (std::uniform_int_distribution<std::uint64_t>(Lo, Hi)(Random)) | 1;
    return std::ldexp(static_cast<double>(J > Hi ? J - 2 : J), -Shift);
}

// Exact ties at the 19th digit (decided by the 18-digit rounding) and at the 16th (half-up on the
// 15 kept), then the doubles nearest to decimal ties, which sit just above or below them.
TEST_F(TDifferential, TiesAtTheRoundingDigits) {
    int Count = 0;
    std::uniform_int_distribution<int> Decade(-15, 15);
    for (int Round = 0; Count < 250000 / Stride; ++Round) {
        for (const int Length : {19, 16}) {
            for (int Shift = 1; Shift < 30; ++Shift) {
                const double Tie = ExactTie(Random, Length, Shift);
                if (std::isnan(Tie))
                    continue;
                Check(Tie);
                Check(-Tie);
                Count += 2;
            }
        }
        // Decimal ties at the 16th and 19th digits, a 16th digit 4 followed by 9s, and ties at the
        // fourth decimal, each parsed to the nearest double: the hard cases of double rounding.
        std::uniform_int_distribution<std::uint64_t> Digits(100000000000000, 999999999999999);
        char Text[64];
        const int Exponent = Decade(Random);
        std::snprintf(Text, sizeof Text, "%llu5e%d",
                      static_cast<unsigned long long>(Digits(Random)), Exponent - 15);
        Check(std::strtod(Text, nullptr));
        std::snprintf(Text, sizeof Text, "%llu%03llu5e%d",
                      static_cast<unsigned long long>(Digits(Random)),
                      static_cast<unsigned long long>(Digits(Random) % 1000), Exponent - 18);
        Check(std::strtod(Text, nullptr));
        std::snprintf(Text, sizeof Text, "%llu49999e%d",
                      static_cast<unsigned long long>(Digits(Random)), Exponent - 19);
        Check(std::strtod(Text, nullptr));
        std::snprintf(Text, sizeof Text, "%llu.%03llu5",
                      static_cast<unsigned long long>(Round % 10000),
                      static_cast<unsigned long long>(Digits(Random) % 1000));
        Check(std::strtod(Text, nullptr));
        Count += 4;
    }
}

} // namespace
