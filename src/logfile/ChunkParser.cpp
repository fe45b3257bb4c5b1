#include "ChunkParser.h"

#include "NumberFormat.h"

#include <cmath>
#include <cstring>
#include <limits>

void TParsedChunk::Clear() {
    Bytes = 0;
    OverlongBefore = 0;
    Lines = 0;
    Times.clear();
    Volts[0].clear();
    Volts[1].clear();
    RowStarts.clear();
    BadLines.clear();
    BadFaults.clear();
    FloatHolds[0] = FloatHolds[1] = true;
}

bool FloatHolds(double Value) {
    if (std::isnan(Value))
        return true;
    // A finite value beyond float's reach would become infinite (and the cast is undefined).
    if (std::isfinite(Value) && std::fabs(Value) > std::numeric_limits<float>::max())
        return false;
    const float Single = static_cast<float>(Value);
    if (static_cast<double>(Single) == Value)
        return true;
    // Not the same double, but the 15 digits shown may still be the same: 0.9999847412109375 (a
    // float) is written 0.999984741210938, which reads back as a double next to it.
    char Text[GeneralMaxLength];
    char SingleText[GeneralMaxLength];
    const char* TextEnd = PutGeneral(Text, Value, '.');
    const char* SingleEnd = PutGeneral(SingleText, Single, '.');
    return TextEnd - Text == SingleEnd - SingleText &&
           std::memcmp(Text, SingleText, static_cast<size_t>(TextEnd - Text)) == 0;
}

void ParseChunk(const char* Data, size_t Size, TLogForm Form, TParsedChunk& Chunk) {
    // A program's row is about 36 bytes; reserving for that saves most regrowth.
    const size_t Expected = Size / 32 + 1;
    Chunk.Times.reserve(Expected);
    Chunk.Volts[0].reserve(Expected);
    Chunk.Volts[1].reserve(Expected);
    Chunk.RowStarts.reserve(Expected);
    Chunk.Bytes = Size;

    const char* Line = Data;
    const char* const End = Data + Size;
    uint64_t Index = 0;
    TRowValues Row;
    while (Line < End) {
        const char* Feed = static_cast<const char*>(std::memchr(Line, '\n', End - Line));
        if (!Feed)
            Feed = End; // not reached with whole lines; kept safe all the same
        const TLineFault Fault = ParseRow(Line, Feed, Form, Row);
        if (Fault == TLineFault::None) {
            Chunk.Times.push_back(Row.Time);
            Chunk.Volts[0].push_back(Row.Volts[0]);
            Chunk.Volts[1].push_back(Row.Volts[1]);
            Chunk.RowStarts.push_back(static_cast<uint32_t>(Line - Data));
            for (int Channel = 0; Channel < 2; ++Channel)
                if (Chunk.FloatHolds[Channel] && !FloatHolds(Row.Volts[Channel]))
                    Chunk.FloatHolds[Channel] = false;
        } else {
            Chunk.BadLines.push_back(static_cast<uint32_t>(Index));
            Chunk.BadFaults.push_back(Fault);
        }
        ++Index;
        Line = Feed + 1;
    }
    Chunk.Lines = Index;
}
