#include "recorder/FreeSpaceWatch.h"

#include <algorithm>

std::string FolderOf(const std::string& FileName) {
    const size_t Folder = FileName.find_last_of("/\\");
    if (Folder == std::string::npos)
        return ".";
    return Folder == 0 ? FileName.substr(0, 1) : FileName.substr(0, Folder);
}

TFreeSpaceWatch::TCheck TFreeSpaceWatch::Check(const std::string& Folder, uint64_t Pending) {
    TCheck Result;
    if (!Enabled())
        return Result;
    TDiskSpace Space;
    if (const int Code = FQuery(Folder, Space)) {
        if (!FUnknownTold) {
            FUnknownTold = true;
            Result.Verdict = TVerdict::Unknown;
            Result.Error = Code;
        }
        return Result;
    }
    FUnknownTold = false;
    Result.Limit = FMinFree ? *FMinFree : std::max(DefaultMinFree, Space.Total / 100);
    Result.Free = Space.Available > Pending ? Space.Available - Pending : 0;
    if (Result.Free < Result.Limit) {
        Result.Verdict = TVerdict::Stop;
    } else if (Result.Free / 2 < Result.Limit) {
        if (!FWarned) {
            FWarned = true;
            Result.Verdict = TVerdict::Warn;
        }
    } else {
        FWarned = false;
    }
    return Result;
}
