#pragma once

// The name of a run's log file, chosen at Start.

#include "core/LogStream.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class TLogNaming { Timestamped, GivenName, None };

// An empty result means no log for this run.
// Timestamped: "Log YYYYMMDD_HHMMSS.csv" from LocalTime; when Exists reports that name taken (two
// Starts within one second), the first free one of "Log YYYYMMDD_HHMMSS_2.csv", "_3" and so on, so
// a run never replaces an earlier log.
// GivenName: the name exactly as given (bytes; UTF-8 on Linux), no extension added. An existing
// file of that name is replaced: the user chose it.
// None: no name.
std::string ChooseLogFileName(TLogNaming Naming, const std::string& GivenName,
                              const std::tm& LocalTime,
                              const std::function<bool(const std::string&)>& Exists);

// The local time in a time-stamped log's name as ChooseLogFileName makes it ("Log
// YYYYMMDD_HHMMSS.csv", or with "_N" before ".csv"); BaseName is the name without its folder.
// None for any other name, or for fields out of their ranges (month 1-12, day 1-31, hour 0-23,
// minute and second 0-59); tm_isdst is -1 (unknown).
std::optional<std::tm> TimestampOfLogName(const std::string& BaseName);

// Creates the time-stamped log of LocalTime as a new file (LogStreamMode::NewLog: read and write,
// others may read and write, fail if the name exists), under the first free name of the rule above.
// A name taken between the look and the creation (another program starting in the same second) is
// passed over like any other, so no earlier file is ever emptied. Raises the stream's
// EFCreateError for any other failure.
std::unique_ptr<TLogStream> CreateTimestampedLog(const std::tm& LocalTime);

// Whether anything, a dangling symbolic link included, already has this name.
bool FileExists(const std::string& FileName);

// The machine's local time now, and at another moment.
std::tm LocalTimeNow();
std::tm LocalTimeAt(std::chrono::system_clock::time_point Moment);
