/*
 * Checks the two parsing helpers against tables of lines. RecogniseHeader must map a header line
 * to TLogForm::Point (fields split by ',') or TLogForm::Comma (fields split by ';' with decimal
 * commas), or to nothing. ParseRow must turn the bytes between two pointers into a time and two
 * voltages, or name one TLineFault. Each case holds its input and the expected outcome, and the
 * parsed values are compared only where no fault is expected.
 */
#include "logfile/LogFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

struct THeaderCase {
    const char* Line;
    // std::nullopt means the line must not be taken as a header of either form.
    std::optional<TLogForm> Form;
};

// The table shows that one trailing carriage return is tolerated, while a trailing space, mixed
// separators, another spelling of the unit or an empty line are not headers.
TEST(LogFormat, HeadersOfBothFormsAndNothingElse) {
    const THeaderCase Cases[] = {
        {"\"\xB5s\",\"A/D 0\",\"A/D 1\"", TLogForm::Point},
        {"\"\xB5s\",\"A/D 0\",\"A/D 1\"\r", TLogForm::Point},
        {"\"\xB5s\";\"A/D 0\";\"A/D 1\"\r", TLogForm::Comma},
        {"\"\xB5s\",\"A/D 0\";\"A/D 1\"", std::nullopt},     // mixed separators
        {"\"\xC2\xB5s\",\"A/D 0\",\"A/D 1\"", std::nullopt}, // µ in UTF-8
        {"\"us\",\"A/D 0\",\"A/D 1\"", std::nullopt},
        {"\"\xB5s\",\"A/D 0\",\"A/D 1\" ", std::nullopt},
        {"", std::nullopt},
    };
    for (const THeaderCase& Case : Cases)
        EXPECT_EQ(RecogniseHeader(Case.Line), Case.Form) << Case.Line;
}

struct TRowCase {
    std::string Line;
    TLogForm Form;
    TLineFault Fault;
    // Time and the voltages default to zero because fault cases never have them compared.
    uint32_t Time = 0;
    double Volts0 = 0;
    double Volts1 = 0;
};

TEST(LogFormat, RowsAndWhatIsWrongWithTheOthers) {
    const double Inf = INFINITY;
    // The accepted number spellings are exact: INF, -INF and unsigned NAN pass, but lowercase inf
    // or nan and -NAN do not. Times must be bare digits that fit 32 bits, so a sign, a leading
    // space or 4294967296 is a BadTime. Overflow (1e400), hex, empty fields, padded fields and
    // embedded NUL bytes (kept by the explicit length of 6) are BadNumber.
    const TRowCase Cases[] = {
        {"2,1.25,-0.5\r", TLogForm::Point, TLineFault::None, 2, 1.25, -0.5},
        {"2,1.25,-0.5", TLogForm::Point, TLineFault::None, 2, 1.25, -0.5},
        {"2;1,25;-0,5\r", TLogForm::Comma, TLineFault::None, 2, 1.25, -0.5},
        {"4294967295,5E-5,1.5E20", TLogForm::Point, TLineFault::None, 4294967295u, 5e-5, 1.5e20},
        {"0,INF,-INF", TLogForm::Point, TLineFault::None, 0, Inf, -Inf},
        {"7,1e-3,2E+2", TLogForm::Point, TLineFault::None, 7, 1e-3, 200},
        {"", TLogForm::Point, TLineFault::Empty},
        {"\r", TLogForm::Point, TLineFault::Empty},
        {std::string(MaxLineBytes + 1, '1'), TLogForm::Point, TLineFault::TooLong},
        {"2,1.25", TLogForm::Point, TLineFault::FieldCount},
        {"2,1.25,-0.5,", TLogForm::Point, TLineFault::FieldCount},
        {"2,1,25,-0,5", TLogForm::Point, TLineFault::FieldCount}, // comma numbers in point form
        {"2;1.25;-0.5", TLogForm::Comma, TLineFault::BadNumber},  // a point in comma form
        {"-1,1,1", TLogForm::Point, TLineFault::BadTime},
        {"+1,1,1", TLogForm::Point, TLineFault::BadTime},
        {"4294967296,1,1", TLogForm::Point, TLineFault::BadTime},
        {" 1,1,1", TLogForm::Point, TLineFault::BadTime},
        {"1,nan,1", TLogForm::Point, TLineFault::BadNumber},
        {"1,-NAN,1", TLogForm::Point, TLineFault::BadNumber},
        {"1,inf,1", TLogForm::Point, TLineFault::BadNumber},
        {"1,1e400,1", TLogForm::Point, TLineFault::BadNumber},
        {"1,1,0x10", TLogForm::Point, TLineFault::BadNumber},
        {"1,,1", TLogForm::Point, TLineFault::BadNumber},
        {"1,1 ,1", TLogForm::Point, TLineFault::BadNumber},
        {std::string("1,\0\0,1", 6), TLogForm::Point, TLineFault::BadNumber},
    };
    for (const TRowCase& Case : Cases) {
        TRowValues Row;
        const TLineFault Fault =
            ParseRow(Case.Line.data(), Case.Line.data() + Case.Line.size(), Case.Form, Row);
        // The prefix of 40 characters keeps the TooLong case's message short.
        EXPECT_EQ(Fault, Case.Fault) << Case.Line.substr(0, 40);
        // When the faults differ the mismatch is already reported, and Row may hold nothing
        // meaningful.
        if (Fault == TLineFault::None && Case.Fault == TLineFault::None) {
            EXPECT_EQ(Row.Time, Case.Time) << Case.Line;
            EXPECT_EQ(Row.Volts[0], Case.Volts0) << Case.Line;
            EXPECT_EQ(Row.Volts[1], Case.Volts1) << Case.Line;
        }
    }
    // NAN is checked on its own because EXPECT_EQ against NaN can never pass, since NaN compares
    // unequal to itself.
    TRowValues Row;
    const std::string NotANumber = "3,NAN,1";
    ASSERT_EQ(
        ParseRow(NotANumber.data(), NotANumber.data() + NotANumber.size(), TLogForm::Point, Row),
        TLineFault::None);
    EXPECT_TRUE(std::isnan(Row.Volts[0]));
}

} // namespace
