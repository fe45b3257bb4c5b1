/*
 * Checks the CSV building blocks. TicksToMicroseconds turns a tick count into a 32-bit microsecond
 * stamp that wraps, with 32 ticks per stamp unit in these cases. CsvHeader builds the header line,
 * AppendCsvRow writes one CRLF-ended row per scan, and ConcatStrings joins text. The decimal
 * separator argument also picks the field separator: a ',' decimal mark puts ';' between fields.
 */
#include "core/CsvFormat.h"

#include "core/Exceptions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(TicksToMicroseconds, RoundsTiesToEvenThenFloorsByThirtyTwo) {
    // The count is rounded to whole ticks first and then divided by 32 and floored. For example,
    // 0x1p63 - 1024 gives 2^58 - 32, whose low 32 bits are 4294967264.
    const struct {
        double Ticks;
        std::uint32_t Microseconds;
    } Cases[] = {
        {64, 2},
        {47.5, 1},          // 48
        {31.4, 0},          // 31
        {63.5, 2},          // 64
        {95.5, 3},          // 96: the tie goes up to the even neighbour
        {80.5, 2},          // 80: and down to it
        {-0.5, 0},          // -0
        {-32, 4294967295u}, // floor(-1)
        {-1, 4294967295u},  // floor(-1/32) is -1, not 0
        {0x1p37, 0},        // 2^32 us wraps to 0
        {0x1p37 + 64, 2},
        {-0x1p63, 0}, // the smallest count that fits
        {0x1p63 - 1024, 4294967264u},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Ticks);
        EXPECT_EQ(TicksToMicroseconds(C.Ticks), C.Microseconds);
    }
}

// NaN, the infinities and values outside the signed 64-bit range throw EInvalidOp. 0x1p63 is just
// past the largest count, and -0x1p63 - 2048 is the next double below the smallest one accepted
// above.
TEST(TicksToMicroseconds, RejectsWhatNoSigned64BitCountHolds) {
    const double Cases[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            0x1p63,
                            -0x1p63 - 2048,
                            1e300};
    for (const double Ticks : Cases) {
        SCOPED_TRACE(Ticks);
        try {
            TicksToMicroseconds(Ticks);
            // ADD_FAILURE marks the case failed without leaving the loop, so every value is tried.
            // Reaching it means nothing was thrown.
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOp& E) {
            EXPECT_EQ(E.Message(), "Invalid floating point operation");
        }
    }
}

TEST(CsvHeader, IsTheTwentyTwoByteLine) {
    const unsigned char Expected[] = {0x22, 0xB5, 0x73, 0x22, 0x2C, 0x22, 0x41, 0x2F,
                                      0x44, 0x20, 0x30, 0x22, 0x2C, 0x22, 0x41, 0x2F,
                                      0x44, 0x20, 0x31, 0x22, 0x0D, 0x0A};
    // Expected holds raw bytes, some above 0x7F, so they are reinterpreted as char to build the
    // comparison string.
    const std::string Point(reinterpret_cast<const char*>(Expected), sizeof Expected);
    // '.' and '\xB7' give the same header. A ',' decimal mark changes only the bytes at offsets 4
    // and 12, to ';'.
    EXPECT_EQ(CsvHeader('.'), Point);
    EXPECT_EQ(CsvHeader('\xB7'), Point);
    std::string Semicolons = Point;
    Semicolons[4] = Semicolons[12] = ';';
    EXPECT_EQ(CsvHeader(','), Semicolons);
}

TEST(AppendCsvRow, WritesOneLinePerScan) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // The expected rows show the number format: small magnitudes come out in E notation, and long
    // fractions are rounded, so 1.000518798828125 is written as 1.00051879882813.
    const struct {
        std::uint32_t Timestamp;
        double Volts0, Volts1;
        char DecimalSeparator;
        const char* Row;
    } Cases[] = {
        {2, 1.25, -0.5, '.', "2,1.25,-0.5\r\n"},
        {2, 1.25, -0.5, ',', "2;1,25;-0,5\r\n"},
        {0, 0.0, -0.0, '.', "0,0,0\r\n"},
        {4294967295u, -0.000030517578125, 1.000518798828125, '.',
         "4294967295,-3.0517578125E-5,1.00051879882813\r\n"},
        {4294967295u, -0.000030517578125, 1.000518798828125, ',',
         "4294967295;-3,0517578125E-5;1,00051879882813\r\n"},
        {7, NaN, -Inf, '.', "7,NAN,-INF\r\n"},
    };
    for (const auto& C : Cases) {
        std::string Text;
        AppendCsvRow(Text, C.Timestamp, C.Volts0, C.Volts1, C.DecimalSeparator);
        EXPECT_EQ(Text, C.Row);
    }
}

TEST(AppendCsvRow, RowsOfATickFollowEachOther) {
    std::string Text;
    for (std::uint32_t I = 0; I < 3; ++I)
        AppendCsvRow(Text, TicksToMicroseconds(32.0 * I), I * 0.5, -1.0 * I, '.');
    EXPECT_EQ(Text, "0,0,0\r\n1,0.5,-1\r\n2,1,-2\r\n");
}

TEST(ConcatStrings, JoinsInOrderWithoutSeparator) {
    // Empty input and empty parts give empty output. A NUL and a byte above 0x7F pass through
    // unchanged, so parts are not cut at a NUL.
    EXPECT_EQ(ConcatStrings({}), "");
    EXPECT_EQ(ConcatStrings({"", ""}), "");
    const std::string WithNul("b\0c", 3);
    EXPECT_EQ(ConcatStrings({"1,2,3\r\n", "", WithNul, "\xB5"}), "1,2,3\r\n" + WithNul + "\xB5");
}

} // namespace
