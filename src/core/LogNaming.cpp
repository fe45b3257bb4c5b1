#include "LogNaming.h"

#include "Exceptions.h"
#include "File.h"
#include "LocalTime.h"
#include "SystemError.h"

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
        for (unsigned Suffix = 2; Exists(Name); ++Suffix)
            Name = std::string(Stem) + "_" + std::to_string(Suffix) + ".csv";
    }
    return Name;
}

std::unique_ptr<TLogStream> CreateTimestampedLog(const std::tm& LocalTime) {
    std::set<std::string> Taken;
    const auto IsTaken = [&](const std::string& Name) {
        return Taken.contains(Name) || FileExists(Name);
    };
    for (;;) {
        const std::string Name = ChooseLogFileName(TLogNaming::Timestamped, {}, LocalTime, IsTaken);
        try {
            return std::make_unique<TLogStream>(Name, 0x1042);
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
