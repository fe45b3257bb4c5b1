#pragma once

// What the viewer's two cursors measure: the scan at each cursor (the one nearest its time), the
// time between them and the statistics of every row from the one cursor's scan to the other's,
// both included, exact from the reader's pyramid. The rows are those of the scans the table
// shows, never of the click positions between scans, so a count or a mean can be checked against
// the rows the table names; Export Span writes the same rows.

#include "logfile/LogFile.h"

#include <cstdint>
#include <optional>

struct TCursorMeasure {
    // The scans at the cursors, none where the log has no scan.
    std::optional<TPoint> At[2];
    int64_t Times[2] = {0, 0}; // where the cursors are, µs
    TSpanStats Between;
};

// The row nearest Time (on a tie the earlier); none in an empty log.
std::optional<uint64_t> NearestRow(const TLogFile& Log, int64_t Time);
// The scan of that row.
std::optional<TPoint> NearestScan(const TLogFile& Log, int64_t Time);
// The rows from the scan nearest Cursor1 to the one nearest Cursor2 (either way round), both
// included; empty in an empty log.
TRowRange CursorRows(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2);
TCursorMeasure MeasureCursors(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2);
