#pragma once

// Products of two 64-bit integers divided by a third, exactly, where the product does not fit 64
// bits (times times widths, spans times column numbers). 64-bit compilers have a 128-bit integer
// for it; 32-bit ones (i686) do not, and get the same results by long division.

#include <cstdint>

// floor(A × B / C) for C != 0; the quotient must fit int64_t.
int64_t MulDivFloor(int64_t A, int64_t B, int64_t C) noexcept;
// floor(A × B / C) for C != 0; the quotient must fit uint64_t.
uint64_t MulDivFloor(uint64_t A, uint64_t B, uint64_t C) noexcept;
// floor(A × B / C) by long division alone, what 32-bit targets use: the quotient's low 64 bits,
// and whether a remainder was left. 64-bit builds test it against their 128-bit integers.
uint64_t MulDivByLongDivision(uint64_t A, uint64_t B, uint64_t C, bool& Inexact) noexcept;
