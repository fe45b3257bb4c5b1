#pragma once

// Reads a log's lines from where the last read stopped and has them parsed on every core: the
// calling thread reads blocks in order and cuts them at line ends, worker threads parse the
// pieces, and the calling thread hands them back in file order. A line still without its LF at
// the end is left unread for the next time, as is a line too long to be a row, which is skipped
// without being held in memory and counted as bad once its LF comes.

#include "logfile/ByteSource.h"
#include "logfile/ChunkParser.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct TLinePlan {
    TLogForm Form = TLogForm::Point;
    // Seekable sources: where the lines start and where to stop (the size when asked). A stream
    // goes on to its end.
    uint64_t Offset = 0;
    uint64_t Limit = UINT64_MAX;
    // Streams: bytes already read that come first (what followed the header in its block).
    std::string Lead;
    size_t ChunkBytes = size_t{1} << 20;
    unsigned Threads = 1;
    // Set from any thread: no more blocks are read; those under way are still handed back.
    const std::atomic<bool>* Cancel = nullptr;
    // Called on a parsing thread after each chunk it parsed, while the joining goes on: for work
    // that readies the joining of the next ones.
    std::function<void()> AfterParse;
    // Called on the calling thread after each block read, with the offset after it: a reader
    // shows its progress also through a line too long to be a row, which gives no chunk until
    // its end.
    std::function<void(uint64_t)> OnRead;
};

struct TLinesRead {
    uint64_t Consumed = 0; // the offset just after the last whole line handed back
    uint64_t End = 0;      // the offset just after the last byte read
    bool Cancelled = false;
};

// Hands each parsed chunk to Join, on the calling thread, in file order; raises ELogReadError
// when the source cannot be read, and whatever Join or a worker raised (after stopping the
// workers).
TLinesRead ReadLines(TByteSource& Source, const TLinePlan& Plan,
                     const std::function<void(const TParsedChunk&)>& Join);
