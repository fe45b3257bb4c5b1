#pragma once

// Keeps a recording from filling its disk to the last byte: the free space of the log's file
// system against --min-free, with a warning at twice the limit. What is queued for the writer and
// not yet written counts as used already.

#include "platform/DiskSpace.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The limit when none is given: 1% of the file system, and never less than this.
inline constexpr uint64_t DefaultMinFree = uint64_t(100) << 20;

// The folder that holds a file: "." for a bare name.
std::string FolderOf(const std::string& FileName);

class TFreeSpaceWatch {
  public:
    using TQuery = std::function<int(const std::string& Path, TDiskSpace& Space)>;

    enum class TVerdict { Fine, Warn, Stop, Unknown };
    struct TCheck {
        TVerdict Verdict = TVerdict::Fine;
        uint64_t Free = 0; // after what is still queued
        uint64_t Limit = 0;
        int Error = 0; // for Unknown: why the free space cannot be told
    };

    // MinFree: --min-free, none for the default, 0 for no limit.
    explicit TFreeSpaceWatch(std::optional<uint64_t> MinFree, TQuery Query = QueryDiskSpace)
        : FMinFree(MinFree), FQuery(std::move(Query)) {}

    // Looks at the file system of Folder, with Pending bytes yet to be written to it. Warn and
    // Unknown come once each, until the space is fine again.
    TCheck Check(const std::string& Folder, uint64_t Pending);
    bool Enabled() const { return !FMinFree || *FMinFree > 0; }

  private:
    std::optional<uint64_t> FMinFree;
    TQuery FQuery;
    bool FWarned = false;
    bool FUnknownTold = false;
};
