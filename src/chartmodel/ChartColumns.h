#pragma once

// What a chart draws in each pixel column: per channel the minimum and maximum of every scan that
// falls in the column, so that a spike of a single scan shows at any span, and where the line
// into the column starts. Columns are counted on an absolute grid of chart time, so a column
// keeps its number (and its contents) while the chart scrolls.

#include "chartmodel/ChartTrace.h"

#include <cstdint>
#include <limits>
#include <span>

// Absolute column K holds the chart times T with floor(T * Width / Span) == K: Width columns
// cover Span ticks. Exact integer arithmetic, so a scan belongs to exactly one column.
struct TColumnGrid {
    int64_t Span = 10 * TChartTrace::TicksPerSecond; // ticks across the whole width
    int64_t Width = 1;                               // columns across the whole width

    int64_t ColumnOf(int64_t Time) const;
    // The earliest chart time in column K.
    int64_t StartOf(int64_t Column) const;
};

// One channel in one column.
struct TColumnEnvelope {
    // The scans of the column that have a value (not NaN) for the channel; the rest is valid only
    // when it is not 0.
    uint32_t Count = 0;
    float Min = 0;
    float Max = 0;
    float First = 0; // the earliest and latest of those values
    float Last = 0;
    // Whether a line comes into the column: the scan just before its first value has a value too,
    // and no break lies between them. It starts at JoinValue in column JoinColumn, which is the
    // column before for a dense trace and may lie further back for a sparse one.
    bool Joined = false;
    float JoinValue = 0;
    int64_t JoinColumn = 0;
};

struct TChartColumn {
    TColumnEnvelope Channels[2];
};

// Fills Out[i] with absolute column FirstColumn + i, from the scans the trace holds up to chart
// time Until (a paused chart leaves out what came later). Costs one binary search, then the scans
// of those columns.
void ComputeColumns(const TChartTrace& Trace, const TColumnGrid& Grid, int64_t FirstColumn,
                    std::span<TChartColumn> Out,
                    int64_t Until = std::numeric_limits<int64_t>::max());
