#pragma once

// An array that only grows, kept in blocks of 65,536 elements that never move: growing never
// copies what is there nor needs twice the memory for a moment, as a vector's reallocation does,
// which matters for arrays of tens of millions of values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <typename T> class TSegmentedArray {
  public:
    static constexpr unsigned BlockBits = 16;
    static constexpr size_t BlockSize = size_t{1} << BlockBits;

    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }

    const T& operator[](size_t Index) const {
        return FBlocks[Index >> BlockBits][Index & (BlockSize - 1)];
    }
    T& operator[](size_t Index) { return FBlocks[Index >> BlockBits][Index & (BlockSize - 1)]; }
    const T& Back() const { return (*this)[FSize - 1]; }

    void PushBack(const T& Value) {
        if ((FSize & (BlockSize - 1)) == 0 && (FSize >> BlockBits) == FBlocks.size())
            FBlocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
        (*this)[FSize++] = Value;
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
    std::vector<std::unique_ptr<T[]>> FBlocks;
    size_t FSize = 0;
};
