/*
 * Maps cursor times onto log rows. NearestRow picks the scan closest to a time, and the other
 * functions build the cursors' scans and the inclusive row range whose statistics the log
 * computes.
 */
#include "app/viewer/CursorMeasure.h"

#include <algorithm>
#include <limits>

std::optional<uint64_t> NearestRow(const TLogFile& Log, int64_t Time) {
    const uint64_t Rows = Log.Rows();
    if (Rows == 0)
        return std::nullopt;
    // First is the first row of the range from Time to the end; if it is past the last row, every
    // row is earlier and the last one is nearest.
    const uint64_t After = Log.RowsIn(Time, std::numeric_limits<int64_t>::max()).First;
    if (After >= Rows)
        return Rows - 1;
    if (After == 0)
        return 0;
    const int64_t Earlier = Log.RowAt(After - 1).Time, Later = Log.RowAt(After).Time;
    // A tie goes to the earlier row: with rows at 100 and 200 and Time 150, 50 <= 50 picks After -
    // 1.
    return Time - Earlier <= Later - Time ? After - 1 : After;
}

std::optional<TPoint> NearestScan(const TLogFile& Log, int64_t Time) {
    const std::optional<uint64_t> Row = NearestRow(Log, Time);
    if (!Row)
        return std::nullopt;
    return Log.RowAt(*Row);
}

TRowRange CursorRows(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2) {
    const std::optional<uint64_t> A = NearestRow(Log, Cursor1), B = NearestRow(Log, Cursor2);
    if (!A || !B)
        return {};
    // The end is exclusive, so adding one counts both cursor rows: rows 7 and 3 give {3, 8}.
    return {std::min(*A, *B), std::max(*A, *B) + 1};
}

TCursorMeasure MeasureCursors(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2) {
    TCursorMeasure Measure;
    Measure.Times[0] = Cursor1;
    Measure.Times[1] = Cursor2;
    Measure.At[0] = NearestScan(Log, Cursor1);
    Measure.At[1] = NearestScan(Log, Cursor2);
    Measure.Between = Log.Stats(CursorRows(Log, Cursor1, Cursor2));
    return Measure;
}
