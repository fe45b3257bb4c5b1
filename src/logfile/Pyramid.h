#pragma once

// Levels of summaries over an array that grows at its end: each entry of level 0 sums up Factor
// elements, each entry of level k Factor entries of level k - 1. Only complete entries are kept;
// the one being filled at each level waits in a partial entry. So any stretch of the array is
// covered by at most 2 (Factor - 1) elements or entries per level, and whatever it asks of a
// stretch (minimum, maximum, sums, where a value is first reached) costs in proportion to
// Factor times the number of levels instead of the stretch's length.

#include "logfile/SegmentedArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

template <typename TEntry> class TPyramid {
    // Levels are small next to the array they sum up, and most have only a few entries: blocks of
    // 4,096 entries keep what an entry-less block costs low.
    using TLevel = TSegmentedArray<TEntry, 12>;

  public:
    // Factor = 2^FactorBits.
    explicit TPyramid(unsigned FactorBits = 4) : FBits(FactorBits) {}

    unsigned FactorBits() const { return FBits; }
    uint64_t Factor() const { return uint64_t{1} << FBits; }
    size_t Levels() const { return FLevels.size(); }
    const TLevel& Level(size_t Index) const { return FLevels[Index]; }

    // Takes Count more elements: Fold(Entry, From, To) folds the new elements [From, To), counted
    // from the first of them, into the partial entry of level 0, a whole entry's worth at most.
    template <typename FFold> void AddRun(uint64_t Count, FFold&& Fold) {
        if (FPartial.empty()) {
            FPartial.emplace_back();
            FFill.push_back(0);
        }
        for (uint64_t Done = 0; Done < Count;) {
            const uint64_t Take = std::min(Count - Done, Factor() - FFill[0]);
            Fold(FPartial[0], Done, Done + Take);
            Done += Take;
            FFill[0] += Take;
            if (FFill[0] == Factor())
                Complete();
        }
    }

    // Covers the elements [First, Last) exactly, calling Elements(From, To) for runs of single
    // elements and Entry(Level, Index) for whole entries.
    template <typename FElements, typename FEntry>
    void Cover(uint64_t First, uint64_t Last, FElements&& Elements, FEntry&& Entry) const {
        uint64_t Low = First;
        uint64_t High = Last;
        // -1: elements; otherwise the level whose entries Low and High count.
        long Level = -1;
        const auto Emit = [&](uint64_t From, uint64_t To) {
            if (From >= To)
                return;
            if (Level < 0)
                Elements(From, To);
            else
                for (uint64_t I = From; I < To; ++I)
                    Entry(static_cast<size_t>(Level), I);
        };
        while (Low < High) {
            const size_t Next = static_cast<size_t>(Level + 1);
            if (Next < FLevels.size()) {
                const uint64_t Up = (Low + Factor() - 1) >> FBits;
                uint64_t Down = High >> FBits;
                if (Down > FLevels[Next].Size())
                    Down = FLevels[Next].Size();
                if (Up < Down) {
                    Emit(Low, Up << FBits);
                    Emit(Down << FBits, High);
                    Low = Up;
                    High = Down;
                    Level = static_cast<long>(Next);
                    continue;
                }
            }
            Emit(Low, High);
            break;
        }
    }

    size_t MemoryBytes() const {
        size_t Bytes = 0;
        for (const auto& L : FLevels)
            Bytes += L.MemoryBytes();
        return Bytes + FPartial.capacity() * sizeof(TEntry);
    }

  private:
    // The partial entry of level 0 is complete: it goes into its level and is merged into the
    // partial one above it, and so on up while those complete too.
    void Complete() {
        for (size_t L = 0;; ++L) {
            if (L == FLevels.size())
                FLevels.emplace_back();
            FLevels[L].PushBack(FPartial[L]);
            FPartial[L] = TEntry();
            FFill[L] = 0;
            if (L + 1 == FPartial.size()) {
                FPartial.emplace_back();
                FFill.push_back(0);
            }
            FPartial[L + 1].Merge(FLevels[L].Back());
            if (++FFill[L + 1] < Factor())
                return;
        }
    }

    unsigned FBits;
    std::vector<TLevel> FLevels;
    std::vector<TEntry> FPartial;
    std::vector<uint64_t> FFill;
};
