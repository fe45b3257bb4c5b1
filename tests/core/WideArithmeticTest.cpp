/*
 * Checks that MulDivFloor rounds A × B / C toward minus infinity for every sign combination and
 * for products wider than 64 bits. Where the compiler has 128-bit integers, it also checks
 * MulDivByLongDivision's quotient and inexact flag against them on random operands.
 */
#include "core/WideArithmetic.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

constexpr int64_t Max = std::numeric_limits<int64_t>::max();
constexpr int64_t Min = std::numeric_limits<int64_t>::min();

TEST(MulDivFloor, RoundsTowardMinusInfinityWhereverTheSignsAre) {
    struct TCase {
        int64_t A, B, C, Expected;
    };
    // Worked case: 7 × 3 / 2 is 10.5, which floors to 10; with one sign negative, -10.5 floors to
    // -11, not to the -10 that truncation gives.
    const TCase Cases[] = {
        {7, 3, 2, 10},
        {-7, 3, 2, -11},
        {7, -3, 2, -11},
        {7, 3, -2, -11},
        {-7, -3, 2, 10},
        {-7, 3, -2, 10},
        {6, 3, 2, 9},
        {-6, 3, 2, -9},
        {0, -5, 3, 0},
        {-5, 0, 3, 0},
        {1, 1, Max, 0},
        {-1, 1, Max, -1},
        // Products far beyond 64 bits.
        {Max, Max, Max, Max},
        {Max, 4, 8, Max / 2},
        {Min, 2, 4, Min / 2},
        {Max, -Max, Max, -Max},
        {Min, 1, -1 * 2, Min / -2},
        {int64_t(1) << 62, int64_t(1) << 40, int64_t(1) << 50, int64_t(1) << 52},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.A << " * " << Case.B << " / " << Case.C);
        EXPECT_EQ(MulDivFloor(Case.A, Case.B, Case.C), Case.Expected);
    }
}

// The long division that 32-bit builds use against this build's 128-bit integers.
TEST(MulDivFloor, LongDivisionGivesWhatWideIntegersGive) {
#if !defined(__SIZEOF_INT128__)
    GTEST_SKIP() << "no 128-bit integers to compare with on this target";
#else
    std::mt19937_64 Random(18);
    for (int I = 0; I < 200000; ++I) {
        // Bits cycles from 1 to 64, so A and C run from tiny to full width while B stays full
        // width. C is forced odd, so it is never zero.
        const int Bits = 1 + I % 64;
        const uint64_t Mask = Bits == 64 ? ~uint64_t{0} : (uint64_t{1} << Bits) - 1;
        const uint64_t A = Random() & Mask, B = Random(), C = (Random() & Mask) | 1;
        const unsigned __int128 Product = static_cast<unsigned __int128>(A) * B;
        // Only quotients that fit in 64 bits are compared.
        if (Product / C > std::numeric_limits<uint64_t>::max())
            continue;
        bool Inexact = false;
        ASSERT_EQ(MulDivByLongDivision(A, B, C, Inexact), static_cast<uint64_t>(Product / C))
            << A << " * " << B << " / " << C;
        ASSERT_EQ(Inexact, Product % C != 0);
    }
#endif
}

} // namespace
