#pragma once

// Logs for the viewer's tests, pictures and benchmark, written as the program writes its logs
// (CsvHeader, AppendCsvRow): a slow sine on A/D 0 and a ramp on A/D 1 every Step µs, with what a
// test needs to find in them.

#include "core/CsvFormat.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

struct TViewerLog {
    uint64_t Rows = 3600;
    uint32_t Step = 1000;  // µs
    uint64_t SpikeRow = 0; // A/D 0 jumps to SpikeVolts for this one scan; 0: no spike
    double SpikeVolts = 9.5;
    uint64_t GapRow = 0; // the scans from here on come GapScans later; 0: no gap
    uint64_t GapScans = 0;
    uint64_t PeriodScans = 1000; // of the sine
};

// The value of row K of Log, channel C, as written (before the file's rounding).
inline double ViewerValue(const TViewerLog& Log, uint64_t K, int Channel) {
    if (Channel == 0) {
        if (Log.SpikeRow != 0 && K == Log.SpikeRow)
            return Log.SpikeVolts;
        return 2.0 * std::sin(2 * 3.14159265358979 * static_cast<double>(K % Log.PeriodScans) /
                              static_cast<double>(Log.PeriodScans));
    }
    return -3.0 + 6.0 * static_cast<double>(K % (4 * Log.PeriodScans)) /
                      static_cast<double>(4 * Log.PeriodScans);
}

inline uint32_t ViewerTime(const TViewerLog& Log, uint64_t K) {
    const uint64_t Late = Log.GapRow != 0 && K >= Log.GapRow ? Log.GapScans : 0;
    return static_cast<uint32_t>((K + Late) * Log.Step);
}

inline std::string ViewerLogText(const TViewerLog& Log, uint64_t From, uint64_t To) {
    std::string Text;
    for (uint64_t K = From; K < To; ++K)
        AppendCsvRow(Text, ViewerTime(Log, K), ViewerValue(Log, K, 0), ViewerValue(Log, K, 1), '.');
    return Text;
}

// Writes the whole log to Path; false when it could not.
inline bool WriteViewerLog(const std::string& Path, const TViewerLog& Log) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << CsvHeader('.');
    for (uint64_t K = 0; K < Log.Rows; K += 100'000)
        Out << ViewerLogText(Log, K, std::min(Log.Rows, K + 100'000));
    return static_cast<bool>(Out);
}
