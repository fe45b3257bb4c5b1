#include "platform/PageMemory.h"

#include <windows.h>

void* AllocatePages(size_t Bytes) noexcept {
    // Committed at once; Windows maps the pages on first touch, as it does for any allocation.
    return VirtualAlloc(nullptr, Bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreePages(void* Block, size_t) noexcept {
    if (Block)
        VirtualFree(Block, 0, MEM_RELEASE);
}
