#pragma once

// What the viewer's two cursors measure: the scan at each cursor (the one nearest its time), the
// time between them and the statistics of every scan from the earlier cursor's time up to and
// including the later one's, exact from the reader's pyramid.

#include "LogFile.h"

#include <cstdint>
#include <optional>

struct TCursorMeasure {
    // The scans at the cursors, none where the log has no scan.
    std::optional<TPoint> At[2];
    int64_t Times[2] = {0, 0}; // where the cursors are, µs
    TSpanStats Between;
};

// The scan nearest Time; none in an empty log.
std::optional<TPoint> NearestScan(const TLogFile& Log, int64_t Time);
TCursorMeasure MeasureCursors(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2);
