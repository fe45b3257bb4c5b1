#pragma once

// The three commands of questrovia-log, each on options already checked for their syntax.

#include "logtool/LogToolMain.h"
#include "logtool/LogToolOptions.h"

// Reads one log whole, with the progress line where it is wanted; raises what TLogFile raises.
std::unique_ptr<TLogFile> ReadLog(const std::string& Name, const TLogToolOptions& Options,
                                  const TLogToolIO& IO);

// The rows that --from and --to select, or what is wrong with them (Usage).
struct TSelection {
    TRowRange Rows;
    std::string Error;
};
TSelection SelectRows(const TLogFile& Log, const TLogToolOptions& Options);

TLogToolStatus CheckLogs(const TLogToolOptions& Options, const TLogToolIO& IO);
TLogToolStatus ShowStats(const TLogToolOptions& Options, const TLogToolIO& IO);
TLogToolStatus CutLog(const TLogToolOptions& Options, const TLogToolIO& IO);

// "questrovia-log: Text" on standard error.
void Say(const TLogToolIO& IO, const std::string& Text);
