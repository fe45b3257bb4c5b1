#pragma once

// What the caller chooses at a run's Start: the device and its ranges for the acquisition, the
// name, parts and batching for the log.

#include "core/LogNaming.h"
#include "core/LogStream.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

struct TStartOptions {
    int32_t DeviceIndex = -1; // -1 reaches the library unchanged, as 0xFFFFFFFF
    TLogNaming Naming = TLogNaming::None;
    std::string GivenName; // the file name's bytes, used with TLogNaming::GivenName
    std::tm LocalTime{};   // the moment of the Start, for a time-stamped name
    int AD0RangeIndex = 1; // item indexes of the two range groups, -1 for none selected
    int AD1RangeIndex = 1;
    char DecimalSeparator = '.';
    // At most this many scans are taken, 0 for no limit: the log then holds exactly that many rows.
    uint64_t ScanLimit = 0;
    // How many ticks' rows go to the writer as one text. 1 hands each tick's rows over at once, as
    // the window does; more wake the writer less often, and rows reach the file up to that many
    // ticks later (a Stop or the scan limit hands over what is pending at once).
    uint32_t TicksPerText = 1;
    // The log is a pipe whose reader may leave when it has had enough (standard output into
    // `head`): a write that finds no reader (EPIPE) ends the log quietly, as no failure.
    bool ReaderMayLeave = false;
    // A log in parts, each a complete log with its own header. The current part ends before a row
    // that would take it beyond PartSizeLimit bytes (0: no limit), or when NextPart is called.
    uint64_t PartSizeLimit = 0;
    // Opens the file of the next part; null (the reason told by the opener itself) keeps the rows
    // going to the current part. Needed for parts.
    std::function<std::unique_ptr<TLogStream>()> OpenNextPart;
    // Told of every text of rows handed to the writer, in order: the log's own bytes without the
    // header, and how many rows they hold; after the file failed, of the rows it no longer gets,
    // so that every row of the run is told once. Must not throw.
    std::function<void(const std::string& Rows, uint64_t Count)> OnRows;
    // How often at most the writer gets what it wrote onto the disk (TLogThread::SetSyncInterval);
    // 0 never.
    std::chrono::milliseconds SyncInterval{0};
};
