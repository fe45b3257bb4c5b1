#pragma once

// One channel's voltages: floats as long as every value so far prints in the log's 15-digit
// format exactly as a float, doubles from the first value that would lose a shown digit. The
// simulator's 16-bit readings hold in floats at every range (half the memory); a device whose
// library hands over calibrated values (1.1 V cannot be a float) gets doubles.

#include "logfile/SegmentedArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class TChannelStore {
  public:
    TChannelStore(TBlockPool<float>* Floats, TBlockPool<double>* Doubles)
        : FFloats(Floats), FDoubles(Doubles) {}

    bool IsDouble() const { return FDouble; }
    uint64_t Size() const { return FDouble ? FDoubles.Size() : FFloats.Size(); }
    double operator[](uint64_t Index) const {
        return FDouble ? FDoubles[Index] : static_cast<double>(FFloats[Index]);
    }
    // Stores Value as the channel stores its values and returns what was stored.
    double Append(double Value) {
        if (FDouble) {
            FDoubles.PushBack(Value);
            return Value;
        }
        const float Single = static_cast<float>(Value);
        FFloats.PushBack(Single);
        return Single;
    }
    // Stores Count values; Stored receives them as stored.
    void Append(const double* Values, size_t Count, std::vector<double>& Stored) {
        Stored.resize(Count);
        if (FDouble) {
            FDoubles.Append(Values, Count);
            std::copy(Values, Values + Count, Stored.begin());
            return;
        }
        for (size_t I = 0; I < Count; ++I)
            Stored[I] = static_cast<float>(Values[I]);
        FFloats.Append(Stored.data(), Count);
    }
    // From now on doubles; what is there is converted (no value changes).
    void MakeDouble();
    size_t MemoryBytes() const { return FFloats.MemoryBytes() + FDoubles.MemoryBytes(); }

  private:
    bool FDouble = false;
    TSegmentedArray<float> FFloats;
    TSegmentedArray<double> FDoubles;
};
