#pragma once

// Blocks of memory for the big arrays of a log, made ready on other threads. The first write to
// each page of fresh memory stops the writing thread while the kernel maps the page; for the
// arrays of a big log that is tens of thousands of stops, on the one thread that joins the log in
// order. Parsing threads call Prepare between their chunks: they get the next blocks from the
// system with all their pages mapped (PageMemory.h), and the joining thread only takes them.

#include "platform/PageMemory.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// One block of Count elements: from the system's pages or from the heap; moves, never copies.
template <typename T> class TBlock {
  public:
    TBlock() = default;
    explicit TBlock(size_t Count) : FData(new T[Count]) {}
    static TBlock Pages(size_t Count) {
        TBlock Block;
        Block.FBytes = Count * sizeof(T);
        Block.FData = static_cast<T*>(AllocatePages(Block.FBytes));
        if (!Block.FData)
            throw std::bad_alloc();
        return Block;
    }
    ~TBlock() { Free(); }
    TBlock(TBlock&& Other) noexcept
        : FData(std::exchange(Other.FData, nullptr)), FBytes(Other.FBytes) {}
    TBlock& operator=(TBlock&& Other) noexcept {
        if (this != &Other) {
            Free();
            FData = std::exchange(Other.FData, nullptr);
            FBytes = Other.FBytes;
        }
        return *this;
    }

    T* Data() const { return FData; }

  private:
    void Free() noexcept {
        if (FBytes > 0)
            FreePages(FData, FBytes);
        else
            delete[] FData;
        FData = nullptr;
    }

    T* FData = nullptr;
    size_t FBytes = 0; // 0: from the heap
};

template <typename T> class TBlockPool {
  public:
    TBlockPool(size_t BlockSize, size_t Spare) : FBlockSize(BlockSize), FSpare(Spare) {}

    // A block, ready when one is; a new one otherwise.
    TBlock<T> Take() {
        {
            std::lock_guard Lock(FMutex);
            if (!FReady.empty()) {
                TBlock<T> Block = std::move(FReady.back());
                FReady.pop_back();
                return Block;
            }
        }
        return TBlock<T>::Pages(FBlockSize);
    }

    // Tops the ready blocks up to the spare count. Any thread.
    void Prepare() {
        for (;;) {
            {
                std::lock_guard Lock(FMutex);
                if (FReady.size() + FMaking >= FSpare)
                    return;
                ++FMaking;
            }
            TBlock<T> Block;
            try {
                Block = TBlock<T>::Pages(FBlockSize);
            } catch (...) {
                std::lock_guard Lock(FMutex);
                --FMaking;
                throw;
            }
            std::lock_guard Lock(FMutex);
            --FMaking;
            FReady.push_back(std::move(Block));
        }
    }

    // Gives back the blocks not taken.
    void Release() {
        std::lock_guard Lock(FMutex);
        FReady.clear();
    }

  private:
    const size_t FBlockSize;
    const size_t FSpare;
    std::mutex FMutex;
    std::vector<TBlock<T>> FReady;
    size_t FMaking = 0;
};
