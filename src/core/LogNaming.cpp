/*
 * Builds and parses the names of time-stamped logs and creates such a log without ever emptying an
 * existing file. ChooseLogFileName makes the name and asks an Exists callback to skip taken ones,
 * and TimestampOfLogName reads the time back out of it. CreateTimestampedLog joins the two steps
 * in a retry loop, and the local-time helpers supply the time.
 */
#include "core/LogNaming.h"

#include "core/Exceptions.h"
#include "platform/File.h"
#include "platform/LocalTime.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

std::string ChooseLogFileName(TLogNaming Naming, const std::string& GivenName,
                              const std::tm& LocalTime,
                              const std::function<bool(const std::string&)>& Exists) {
    switch (Naming) {
    case TLogNaming::GivenName:
        return GivenName;
    case TLogNaming::None:
        return {};
    case TLogNaming::Timestamped:
        break;
    }
    char Stem[96];
    std::snprintf(Stem, sizeof Stem, "Log %.4lld%.2d%.2d_%.2d%.2d%.2d", LocalTime.tm_year + 1900LL,
                  LocalTime.tm_mon + 1, LocalTime.tm_mday, LocalTime.tm_hour, LocalTime.tm_min,
                  LocalTime.tm_sec);
    std::string Name = std::string(Stem) + ".csv";
    if (Exists) {
        // Tries _2, _3 and so on until Exists says no; with an empty Exists the plain stem name is
        // taken unchecked.
        for (unsigned Suffix = 2; Exists(Name); ++Suffix)
            Name = std::string(Stem) + "_" + std::to_string(Suffix) + ".csv";
    }
    return Name;
}

std::optional<std::tm> TimestampOfLogName(const std::string& BaseName) {
    // "Log " 8 digits "_" 6 digits, then "_" and a number or nothing, then ".csv".
    const auto Digits = [&](size_t From, size_t Count) {
        // A -1 from here always fails the range check below.
        if (From + Count > BaseName.size())
            return -1;
        int Value = 0;
        for (size_t I = From; I < From + Count; ++I) {
            if (BaseName[I] < '0' || BaseName[I] > '9')
                return -1;
            Value = Value * 10 + (BaseName[I] - '0');
        }
        return Value;
    };
    // 23 is the shortest valid name: "Log " (4), 8 digits, "_" (1), 6 digits, ".csv" (4). The date
    // ends at index 12 and the time at 19.
    if (BaseName.rfind("Log ", 0) != 0 || BaseName.size() < 23 || BaseName[12] != '_')
        return std::nullopt;
    size_t End = 19;
    // An underscore there must be followed by at least one digit, so a bare "_.csv" is rejected.
    if (BaseName[End] == '_') {
        size_t Suffix = End + 1;
        while (Suffix < BaseName.size() && BaseName[Suffix] >= '0' && BaseName[Suffix] <= '9')
            ++Suffix;
        if (Suffix == End + 1)
            return std::nullopt;
        End = Suffix;
    }
    if (BaseName.compare(End, std::string::npos, ".csv") != 0)
        return std::nullopt;
    std::tm Time{};
    Time.tm_year = Digits(4, 4) - 1900;
    Time.tm_mon = Digits(8, 2) - 1;
    Time.tm_mday = Digits(10, 2);
    Time.tm_hour = Digits(13, 2);
    Time.tm_min = Digits(15, 2);
    Time.tm_sec = Digits(17, 2);
    Time.tm_isdst = -1;
    // The year is checked on its own because -1 minus 1900 would pass as a year. A -1 in any other
    // field falls outside its range, for example month -1 - 1 = -2. Day 31 is accepted in every
    // month.
    if (Digits(4, 4) < 0 || Time.tm_mon < 0 || Time.tm_mon > 11 || Time.tm_mday < 1 ||
        Time.tm_mday > 31 || Time.tm_hour < 0 || Time.tm_hour > 23 || Time.tm_min < 0 ||
        Time.tm_min > 59 || Time.tm_sec < 0 || Time.tm_sec > 59)
        return std::nullopt;
    return Time;
}

std::unique_ptr<TLogStream> CreateTimestampedLog(const std::tm& LocalTime) {
    // Holds names whose creation failed with EEXIST, so the next try skips them even when
    // FileExists still answers false.
    std::set<std::string> Taken;
    const auto IsTaken = [&](const std::string& Name) {
        return Taken.contains(Name) || FileExists(Name);
    };
    for (;;) {
        // The name is chosen again on every try, so it grows past each name that was lost.
        const std::string Name = ChooseLogFileName(TLogNaming::Timestamped, {}, LocalTime, IsTaken);
        try {
            return std::make_unique<TLogStream>(Name, LogStreamMode::NewLog);
        } catch (const EFCreateError& Error) {
            // Only a name taken in the meantime is worth another try; a folder that refuses a
            // new file refuses the next name too. The bound guards against a file system that
            // claims every name exists.
            if (Error.SystemError() != EEXIST || Taken.size() >= 1000)
                throw;
            Taken.insert(Name);
        }
    }
}

bool FileExists(const std::string& FileName) {
    return NameTaken(FileName);
}

std::tm LocalTimeNow() {
    return LocalTimeAt(std::chrono::system_clock::now());
}

std::tm LocalTimeAt(std::chrono::system_clock::time_point Moment) {
    std::tm Result{};
    if (!ToLocalTime(std::chrono::system_clock::to_time_t(Moment), Result)) {
        const int Code = LastSystemError();
        throw EWin32Error("Win32 Error.  Code: " + std::to_string(Code) + ".\n" +
                          SystemErrorText(Code));
    }
    return Result;
}
