/*
 * Places chart times in pixel columns on an absolute grid and fills, for each column, both
 * channels' envelopes from a trace. ComputeColumns finds the first scan of FirstColumn by StartOf
 * and the trace's binary search, takes the join from the scan before it, then walks the scans
 * once, ending each column where StartOf of the next begins.
 */
#include "chartmodel/ChartColumns.h"

#include "core/WideArithmetic.h"

#include <cmath>

int64_t TColumnGrid::ColumnOf(int64_t Time) const {
    // Times and columns can be negative (columns left of a run's first scan), and T * Width does
    // not always fit 64 bits.
    return MulDivFloor(Time, Width, Span);
}

// With Span 10 and Width 3, column 1 starts at 4 (ceil(10 / 3)): ColumnOf(4) = floor(12 / 10) = 1,
// while ColumnOf(3) = floor(9 / 10) = 0.
int64_t TColumnGrid::StartOf(int64_t Column) const {
    // The least T with T * Width >= Column * Span: a ceiling division.
    return -MulDivFloor(-Column, Span, Width);
}

void ComputeColumns(const TChartTrace& Trace, const TColumnGrid& Grid, int64_t FirstColumn,
                    std::span<TChartColumn> Out, int64_t Until) {
    // Columns with no scans, and all of them on an early return, read as Count 0.
    for (TChartColumn& Column : Out)
        Column = TChartColumn{};
    if (Out.empty() || Trace.Empty())
        return;

    size_t Index = Trace.LowerBound(Grid.StartOf(FirstColumn));
    // What the scan before the first one in range leaves for the line into it.
    bool HasPrevious[2] = {false, false};
    float Previous[2] = {0, 0};
    int64_t PreviousColumn = 0;
    if (Index > 0) {
        PreviousColumn = Grid.ColumnOf(Trace.Time(Index - 1));
        for (int Channel = 0; Channel < 2; ++Channel) {
            Previous[Channel] = Trace.Volts(Channel, Index - 1);
            HasPrevious[Channel] = !std::isnan(Previous[Channel]);
        }
    }

    // The scans with time up to Until; Until + 1 is formed only when it cannot overflow.
    const size_t Size =
        Until == std::numeric_limits<int64_t>::max() ? Trace.Size() : Trace.LowerBound(Until + 1);
    // Once the scans run out, the remaining columns stay empty.
    for (size_t I = 0; I < Out.size() && Index < Size; ++I) {
        const int64_t Column = FirstColumn + static_cast<int64_t>(I);
        const int64_t End = Grid.StartOf(Column + 1);
        for (; Index < Size && Trace.Time(Index) < End; ++Index) {
            const bool Break = Trace.BreakBefore(Index);
            for (int Channel = 0; Channel < 2; ++Channel) {
                const float Value = Trace.Volts(Channel, Index);
                // A missing value cuts the line: the channel's next value is not joined.
                if (std::isnan(Value)) {
                    HasPrevious[Channel] = false;
                    continue;
                }
                TColumnEnvelope& Envelope = Out[I].Channels[Channel];
                if (Envelope.Count == 0) {
                    Envelope.Min = Envelope.Max = Envelope.First = Value;
                    // Only a column's first value records the join; later ones follow on inside
                    // the column.
                    Envelope.Joined = HasPrevious[Channel] && !Break;
                    Envelope.JoinValue = Previous[Channel];
                    Envelope.JoinColumn = PreviousColumn;
                } else if (Value < Envelope.Min) {
                    Envelope.Min = Value;
                } else if (Value > Envelope.Max) {
                    Envelope.Max = Value;
                }
                Envelope.Last = Value;
                ++Envelope.Count;
                HasPrevious[Channel] = true;
                Previous[Channel] = Value;
            }
            // Shared by both channels, so a join may point several columns back across empty ones.
            PreviousColumn = Column;
        }
    }
}
