#pragma once
// What the recorder's process tests compare its files with: the simulator's scans as the log's
// own bytes.
#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The header and scans 0 to Count - 1 of a run on the simulator with both ranges ±10V.
inline std::string SimulatedLog(uint64_t Count) {
    std::string Text = CsvHeader('.');
    for (uint64_t K = 0; K < Count; ++K) {
        const TScanRecord Scan = TSimulatedDevice::ScanAt(K, 1, 1);
        AppendCsvRow(Text, TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1, '.');
    }
    return Text;
}

// Rows in a log: its lines after the header.
inline uint64_t RowsIn(const std::string& Log) {
    const size_t Lines = static_cast<size_t>(std::count(Log.begin(), Log.end(), '\n'));
    return Lines > 0 ? Lines - 1 : 0;
}
