#pragma once

// Logs made the way the program makes them (CsvHeader, AppendCsvRow), for the reader's tests.

#include "core/CsvFormat.h"
#include "logfile/ByteSource.h"
#include "logfile/LogFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LogText {

struct TRow {
    uint32_t Time;
    double Volts0;
    double Volts1;
};

inline std::string Log(const std::vector<TRow>& Rows, char Decimal = '.') {
    std::string Text = CsvHeader(Decimal);
    for (const TRow& Row : Rows)
        AppendCsvRow(Text, Row.Time, Row.Volts0, Row.Volts1, Decimal);
    return Text;
}

// Rows every Step µs from First, with voltages that differ from row to row.
inline std::vector<TRow> Steady(uint32_t First, uint32_t Step, uint32_t Count) {
    std::vector<TRow> Rows;
    for (uint32_t I = 0; I < Count; ++I)
        Rows.push_back({First + I * Step, 0.25 * I, -0.5 * I});
    return Rows;
}

inline TLoadOptions Options(unsigned Threads, size_t ChunkBytes, unsigned FactorBits = 5) {
    TLoadOptions Options;
    Options.Threads = Threads;
    Options.ChunkBytes = ChunkBytes;
    Options.PyramidFactorBits = FactorBits;
    return Options;
}

// A reader over Bytes in memory, its whole content read.
inline std::unique_ptr<TLogFile> Read(const std::string& Bytes, TLoadOptions Options = {}) {
    auto File = std::make_unique<TLogFile>(std::make_unique<TMemorySource>("test.csv", Bytes),
                                           std::move(Options));
    File->Load();
    return File;
}

} // namespace LogText
