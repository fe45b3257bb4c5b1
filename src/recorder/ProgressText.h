#pragma once

// The text of the recorder's progress line: elapsed time (with a bar and a percentage towards a
// -t or -n limit), scans, scans per second, bytes written, failed reads and the latest reading.

#include "run/Acquisition.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct TProgressState {
    std::chrono::nanoseconds Elapsed{0};
    std::optional<std::chrono::nanoseconds> Duration; // -t
    uint64_t Scans = 0;
    uint64_t ScanLimit = 0; // -n, 0 for none
    double ScansPerSecond = 0;
    std::optional<uint64_t> BytesWritten; // none without a log
    uint64_t FailedReads = 0;
    std::optional<TReading> Latest; // none before the first scan
    char DecimalSeparator = '.';
    // A log in parts: the current one's number and file; 0 when the log is one file.
    uint32_t Part = 0;
    std::string PartName;
};

// e.g. "0:01:05 [######..............]  32%  65000 scans  1000/s  2.2 MiB  0 failed
// reads  Timestamp: 64999000µs  ADC 0: 0.497V  ADC 1: 4.916V" (on one line). Given the Columns
// it must fit in (a terminal's width less one), what matters least is left out until it fits:
// the time stamp, the part's file name, a count of no failed reads, the size, the rate, the
// part's number, the bar; the time, the scans, failed reads and the latest reading stay.
std::string ProgressText(const TProgressState& State, size_t Columns = 0);
