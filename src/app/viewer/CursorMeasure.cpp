#include "CursorMeasure.h"

#include <algorithm>
#include <limits>

std::optional<TPoint> NearestScan(const TLogFile& Log, int64_t Time) {
    const uint64_t Rows = Log.Rows();
    if (Rows == 0)
        return std::nullopt;
    const uint64_t After = Log.RowsIn(Time, std::numeric_limits<int64_t>::max()).First;
    if (After >= Rows)
        return Log.RowAt(Rows - 1);
    const TPoint Later = Log.RowAt(After);
    if (After == 0)
        return Later;
    const TPoint Earlier = Log.RowAt(After - 1);
    return Time - Earlier.Time <= Later.Time - Time ? Earlier : Later;
}

TCursorMeasure MeasureCursors(const TLogFile& Log, int64_t Cursor1, int64_t Cursor2) {
    TCursorMeasure Measure;
    Measure.Times[0] = Cursor1;
    Measure.Times[1] = Cursor2;
    Measure.At[0] = NearestScan(Log, Cursor1);
    Measure.At[1] = NearestScan(Log, Cursor2);
    const int64_t From = std::min(Cursor1, Cursor2), To = std::max(Cursor1, Cursor2);
    Measure.Between =
        Log.Stats(Log.RowsIn(From, To == std::numeric_limits<int64_t>::max() ? To : To + 1));
    return Measure;
}
