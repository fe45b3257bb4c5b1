// Add when the node cannot be allocated. Its own executable: it replaces the global operator new
// so that one chosen allocation on the calling thread fails, which no other test should share.

#include "core/Exceptions.h"
#include "core/LogThread.h"
#include "support/ScratchDir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace {
thread_local bool FailNextAllocation = false;
}

void* operator new(std::size_t Size) {
    if (FailNextAllocation) {
        FailNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}
void operator delete(void* Block) noexcept {
    std::free(Block);
}
void operator delete(void* Block, std::size_t) noexcept {
    std::free(Block);
}

namespace {

using namespace std::chrono_literals;

TEST(LogThreadAllocation, NoNodeRaisesOutOfMemoryAndLeavesQueueAndCountAlone) {
    TScratchDir Dir;
    const std::string Name = Dir.File("run.csv");
    {
        TLogThread Writer(Name);
        Writer.Add("first\r\n");
        FailNextAllocation = true;
        try {
            Writer.Add("lost\r\n");
            ADD_FAILURE() << "no EOutOfMemory";
        } catch (const EOutOfMemory& E) {
            EXPECT_EQ(E.Message(), "Out of memory");
        }
        FailNextAllocation = false;
        // A count released without its node would wake the worker to an empty queue once
        // "first" is written, and it would stop before the next text: give it that chance.
        for (int Tries = 0; Tries < 1000 && ReadFile(Name).empty(); ++Tries)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        Writer.Add("second\r\n");
    }
    EXPECT_EQ(ReadFile(Name), "first\r\nsecond\r\n");
}

} // namespace
