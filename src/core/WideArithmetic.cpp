/*
 * Computes A × B / C with the full 128-bit product, natively where the compiler has a 128-bit
 * type, else by long division. The signed form divides magnitudes, then negates and subtracts one
 * when a remainder was left, which floors.
 */
#include "core/WideArithmetic.h"

namespace {

// The magnitude of V, INT64_MIN included.
uint64_t Magnitude(int64_t V) {
    // 0 - unsigned wraps to the right value: for INT64_MIN it gives 2^63, which int64 cannot hold.
    return V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
}

// A × B / C for unsigned values: the quotient's low 64 bits and whether a remainder was left.
uint64_t Divide(uint64_t A, uint64_t B, uint64_t C, bool& Inexact) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 Product = static_cast<unsigned __int128>(A) * B;
    Inexact = Product % C != 0;
    return static_cast<uint64_t>(Product / C);
#else
    return MulDivByLongDivision(A, B, C, Inexact);
#endif
}

} // namespace

uint64_t MulDivByLongDivision(uint64_t A, uint64_t B, uint64_t C, bool& Inexact) noexcept {
    // The 128-bit product from 32-bit halves, then one bit of quotient at a time.
    const uint64_t ALow = A & 0xFFFFFFFFu, AHigh = A >> 32;
    const uint64_t BLow = B & 0xFFFFFFFFu, BHigh = B >> 32;
    const uint64_t LowLow = ALow * BLow, LowHigh = ALow * BHigh, HighLow = AHigh * BLow;
    const uint64_t Middle = (LowLow >> 32) + (LowHigh & 0xFFFFFFFFu) + (HighLow & 0xFFFFFFFFu);
    const uint64_t Low = (Middle << 32) | (LowLow & 0xFFFFFFFFu);
    const uint64_t High = AHigh * BHigh + (LowHigh >> 32) + (HighLow >> 32) + (Middle >> 32);
    uint64_t Quotient = 0, Remainder = 0;
    for (int Bit = 127; Bit >= 0; --Bit) {
        // A remainder with its top bit set exceeds C once shifted, so the subtraction must happen
        // even though the shifted value wrapped.
        const bool Carry = Remainder >> 63;
        const uint64_t Next = Bit >= 64 ? (High >> (Bit - 64)) & 1 : (Low >> Bit) & 1;
        Remainder = (Remainder << 1) | Next;
        Quotient <<= 1;
        if (Carry || Remainder >= C) {
            Remainder -= C;
            Quotient |= 1;
        }
    }
    Inexact = Remainder != 0;
    return Quotient;
}

int64_t MulDivFloor(int64_t A, int64_t B, int64_t C) noexcept {
    bool Inexact = false;
    const uint64_t Quotient = Divide(Magnitude(A), Magnitude(B), Magnitude(C), Inexact);
    // Negative only with an odd count of negative operands and a nonzero product; e.g. -7 × 1 / 2:
    // quotient 3, inexact, gives -4.
    const bool Negative = ((A < 0) != (B < 0)) != (C < 0) && A != 0 && B != 0;
    if (!Negative)
        return static_cast<int64_t>(Quotient);
    return static_cast<int64_t>(0 - Quotient - (Inexact ? 1 : 0));
}

uint64_t MulDivFloor(uint64_t A, uint64_t B, uint64_t C) noexcept {
    bool Inexact = false;
    return Divide(A, B, C, Inexact);
}
