#pragma once

// One piece of a log's rows, parsed on its own so that pieces can be parsed on every core at once
// and joined in order afterwards: a run of whole lines, each a row or a bad line.

#include "logfile/LogFormat.h"

#include <cstdint>
#include <vector>

struct TParsedChunk {
    uint64_t Offset = 0; // where the first line starts in the file
    uint64_t Bytes = 0;  // the lines' bytes, LF included
    // Lines of more than MaxLineBytes that ended just before Offset: skipped unread, bad lines.
    uint64_t OverlongBefore = 0;
    uint64_t Lines = 0; // lines in the chunk, rows and bad lines

    std::vector<uint32_t> Times;
    std::vector<double> Volts[2];
    std::vector<uint32_t> RowStarts; // each row's first byte, from Offset

    // Every bad line of the chunk: its index among the chunk's lines and what is wrong with it.
    std::vector<uint32_t> BadLines;
    std::vector<TLineFault> BadFaults;

    // Whether every voltage of the chunk, stored as a float, still prints as it did.
    bool FloatHolds[2] = {true, true};

    uint64_t Rows() const { return Times.size(); }
    // Empties it, keeping the vectors' memory for the next chunk.
    void Clear();
};

// Parses Size bytes of whole lines (the last one ends with LF) that start at the file offset
// Chunk.Offset. Chunk.OverlongBefore is left as the caller set it.
void ParseChunk(const char* Data, size_t Size, TLogForm Form, TParsedChunk& Chunk);

// Whether Value stored as a float prints in the general format with 15 significant digits
// exactly as Value does: true for NaN and every float itself, false where the float would lose
// digits that the log shows.
bool FloatHolds(double Value);
