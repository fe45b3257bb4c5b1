/*
 * Pins FormatGeneral and FormatFixed3 to hand-checked strings and checks that AppendFixed3 and
 * AppendGeneral add to existing text. Each table row holds a value with its expected text under a
 * point and under a comma separator, so every case runs twice. The two texts differ only where a
 * separator appears; integers and exponent forms with a single digit have none.
 */
#include "core/NumberFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Both feed the tables directly: -NaN checks that a sign on NaN is never printed, while -Inf keeps
// its minus.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// One value with its expected text for '.' and for ','; Point also labels the trace when a row
// fails.
struct TCase {
    double Value;
    const char* Point;
    const char* Comma;
};

// The rows fix the general form: at most 15 significant digits with trailing zeros dropped, plain
// notation from 10^-4 up to just below 10^15, otherwise mantissa, "E" and exponent. Zero of either
// sign prints "0".
TEST(FormatGeneral, WritesFifteenSignificantDigits) {
    const TCase Cases[] = {
        {1.25, "1.25", "1,25"},
        {-0.5, "-0.5", "-0,5"},
        {12.5, "12.5", "12,5"},
        {10, "10", "10"},
        {123456789012345, "123456789012345", "123456789012345"},
        {0.0001, "0.0001", "0,0001"},
        {0.000123, "0.000123", "0,000123"},
        {0.05, "0.05", "0,05"},
        {0.1, "0.1", "0,1"},
        {2.0 / 3, "0.666666666666667", "0,666666666666667"},
        {0.00005, "5E-5", "5E-5"},
        {0.00009, "9E-5", "9E-5"},
        {-0.000030517578125, "-3.0517578125E-5", "-3,0517578125E-5"},
        {1.5e20, "1.5E20", "1,5E20"},
        {1e15, "1E15", "1E15"},
        // Rounds to 15 digits into a 16th integer digit.
        {999999999999999.9, "1E15", "1E15"},
        {1e16, "1E16", "1E16"},
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        // An exact tie in the 16th digit rounds up, not to the even digit.
        {1.000518798828125, "1.00051879882813", "1,00051879882813"},
        {-1.000518798828125, "-1.00051879882813", "-1,00051879882813"},
        // 1.10000000419707499866 rounds to 18 digits as 1.10000000419707500: the 16th digit is
        // then 5 and rounds up.
        {1.1000000041970749999, "1.10000000419708", "1,10000000419708"},
        // 0.3 is 0.299999999999999988898 in binary: the 18-digit rounding gives 0.3 back.
        {0.3, "0.3", "0,3"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308", "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324",
         "4,94065645841247E-324"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {NaN, "NAN", "NAN"},
        {-NaN, "NAN", "NAN"},
        {Inf, "INF", "INF"},
        {-Inf, "-INF", "-INF"},
    };
    for (const TCase& C : Cases) {
        // Tags any failed expectation with the point form, so the failing row can be found in the
        // table.
        SCOPED_TRACE(C.Point);
        EXPECT_EQ(FormatGeneral(C.Value, '.'), C.Point);
        EXPECT_EQ(FormatGeneral(C.Value, ','), C.Comma);
    }
}

// The rows fix the fixed form: three decimals, rounded half-up, no minus sign on a result that
// rounds to zero, and from 10^16 on the exponent form with up to 16 significant digits.
TEST(FormatFixed3, WritesThreeDecimals) {
    const TCase Cases[] = {
        {1.5, "1.500", "1,500"},
        {-0.25, "-0.250", "-0,250"},
        {12.34567, "12.346", "12,346"},
        {0.0005, "0.001", "0,001"},
        {0.0006, "0.001", "0,001"},
        {-0.0006, "-0.001", "-0,001"},
        {0.0004, "0.000", "0,000"},
        {-0.0004, "0.000", "0,000"},
        {1e-300, "0.000", "0,000"},
        {0.0, "0.000", "0,000"},
        {-0.0, "0.000", "0,000"},
        {0.9995, "1.000", "1,000"},
        {-9.99951, "-10.000", "-10,000"},
        {1234567, "1234567.000", "1234567,000"},
        // From the 14th integer digit on, only 16 significant digits survive; the rest print as 0.
        {12345678901234.567, "12345678901234.570", "12345678901234,570"},
        {1234567890123456.7, "1234567890123457.000", "1234567890123457,000"},
        {9999999999999998.0, "9999999999999998.000", "9999999999999998,000"},
        {1e16, "1E16", "1E16"},
        {-1.5e20, "-1.5E20", "-1,5E20"},
        {1.2345678901234567e17, "1.234567890123457E17", "1,234567890123457E17"},
        {NaN, "NAN", "NAN"},
        {Inf, "INF", "INF"},
        {-Inf, "-INF", "-INF"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Point);
        // Rows such as -9.99951 exercise the carry: a fourth decimal of 5 lifts 9.999 to 10.000,
        // which is one integer digit longer.
        EXPECT_EQ(FormatFixed3(C.Value, '.'), C.Point);
        EXPECT_EQ(FormatFixed3(C.Value, ','), C.Comma);
    }
}

// Any byte can be the separator, here 0xB7 outside ASCII, and each call appends to what Text
// already holds.
TEST(NumberFormat, AppendsToTheTextWithTheGivenSeparatorByte) {
    std::string Text = "ADC 0: ";
    AppendFixed3(Text, -1.5, '\xB7');
    Text += "V ";
    AppendGeneral(Text, 0.125, '\xB7');
    // The expected text is split into adjacent literals because a hex escape takes every hex digit
    // that follows; written as one literal, \xB75 would be read as a single escape.
    EXPECT_EQ(Text, "ADC 0: -1\xB7"
                    "500V 0\xB7"
                    "125");
}

} // namespace
