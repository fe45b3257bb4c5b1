#include "platform/PageMemory.h"

#include <sys/mman.h>

void* AllocatePages(size_t Bytes) noexcept {
    // MAP_POPULATE maps every page in this call instead of one fault per page later.
    void* Block = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return Block == MAP_FAILED ? nullptr : Block;
}

void FreePages(void* Block, size_t Bytes) noexcept {
    if (Block)
        munmap(Block, Bytes);
}
