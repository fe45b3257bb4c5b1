#pragma once

// Memory straight from the system in whole pages, every page mapped at once. For a block that is
// going to be filled completely, one call that maps all its pages costs far less than the fault
// the first write to each page takes otherwise, one page at a time.

#include <cstddef>

// Bytes of memory, page-aligned, zero-filled; nullptr when the system has none.
void* AllocatePages(size_t Bytes) noexcept;
// Gives back a block of AllocatePages with the same size.
void FreePages(void* Block, size_t Bytes) noexcept;
