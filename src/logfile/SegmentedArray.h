#pragma once

// An array that only grows, kept in blocks of 65,536 elements that never move: growing never
// copies what is there nor needs twice the memory for a moment, as a vector's reallocation does,
// which matters for arrays of tens of millions of values.

#include "logfile/BlockPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <typename T, unsigned Bits = 16> class TSegmentedArray {
  public:
    static constexpr unsigned BlockBits = Bits;
    static constexpr size_t BlockSize = size_t{1} << BlockBits;

    TSegmentedArray() = default;
    // Blocks come from Pool, which must outlive the array.
    explicit TSegmentedArray(TBlockPool<T>* Pool) : FPool(Pool) {}

    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }

    const T& operator[](size_t Index) const {
        return FBlocks[Index >> BlockBits].Data()[Index & (BlockSize - 1)];
    }
    T& operator[](size_t Index) {
        return FBlocks[Index >> BlockBits].Data()[Index & (BlockSize - 1)];
    }
    const T& Back() const { return (*this)[FSize - 1]; }

    void PushBack(const T& Value) {
        if ((FSize & (BlockSize - 1)) == 0 && (FSize >> BlockBits) == FBlocks.size())
            FBlocks.push_back(NewBlock());
        (*this)[FSize++] = Value;
    }

    // Appends Count values converted from Source.
    template <typename TSource> void Append(const TSource* Source, size_t Count) {
        while (Count > 0) {
            if ((FSize & (BlockSize - 1)) == 0 && (FSize >> BlockBits) == FBlocks.size())
                FBlocks.push_back(NewBlock());
            T* Block = FBlocks[FSize >> BlockBits].Data();
            const size_t At = FSize & (BlockSize - 1);
            const size_t Take = std::min(Count, BlockSize - At);
            for (size_t I = 0; I < Take; ++I)
                Block[At + I] = static_cast<T>(Source[I]);
            Source += Take;
            Count -= Take;
            FSize += Take;
        }
    }

    void Clear() {
        FBlocks.clear();
        FSize = 0;
    }

    // Bytes held, whole blocks counted.
    size_t MemoryBytes() const {
        return FBlocks.size() * BlockSize * sizeof(T) + FBlocks.capacity() * sizeof(void*);
    }

  private:
    TBlock<T> NewBlock() { return FPool ? FPool->Take() : TBlock<T>(BlockSize); }

    TBlockPool<T>* FPool = nullptr;
    std::vector<TBlock<T>> FBlocks;
    size_t FSize = 0;
};
