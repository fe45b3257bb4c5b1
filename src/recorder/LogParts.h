#pragma once

// The parts of one recording's log as files: the name of each (NAME_0001.csv after -o NAME.csv,
// or the time stamp of its first scan), what --keep removes (only parts of this recording) and
// the --on-close command run for each finished part. A part never replaces a file: numbered parts
// go on after the highest number already in the folder (a recording restarted under the same -o
// carries on from the last one), and a name taken meanwhile is passed over.

#include "core/LogStream.h"
#include "platform/ChildProcess.h"
#include "run/RunResults.h"

#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TLogPartsSettings {
    std::optional<std::string> Output; // -o; none: time-stamped names
    uint32_t Keep = 0;                 // parts kept, the current one included; 0 all
    std::optional<std::string> OnClose;
};

// The numbered name of part Number after the name Given: "run.csv" gives "run_0001.csv", a name
// without an extension gets the number at its end.
std::string NumberedPartName(const std::string& Given, uint32_t Number);

// The number of the part BaseName (a name without its folder) when it is a numbered part of the
// name Given, as NumberedPartName makes them; nothing for any other name.
std::optional<uint32_t> PartNumberOf(const std::string& Given, const std::string& BaseName);

class TLogParts {
  public:
    using TSay = std::function<void(const std::string& Line)>;

    // LocalNow gives the local time of a part's first scan. Say prints a line of the run, Error
    // an error line (the program's name before it).
    TLogParts(TLogPartsSettings Settings, std::function<std::tm()> LocalNow, TSay Say, TSay Error);
    TLogParts(const TLogParts&) = delete;
    TLogParts& operator=(const TLogParts&) = delete;

    // The first part's file: raises the stream's error, as the log of a recording in one file
    // does.
    std::unique_ptr<TLogStream> OpenFirst();
    // The next part's file; null when it cannot be created, after saying so (the rows then go on
    // into the current part).
    std::unique_ptr<TLogStream> OpenNext();
    // A part is complete and closed: says so, naming the part that follows it; starts the
    // --on-close command; removes what --keep no longer keeps.
    void Finished(const TFinishedPart& Part);
    // Tells of the --on-close commands that have ended and failed, and removes the parts that
    // waited for their command to end.
    void Poll();
    // Whether --on-close commands are still running.
    bool CommandsRunning();
    // Parts created so far.
    uint32_t Count() const { return FCount; }

  private:
    std::unique_ptr<TLogStream> Open();
    std::unique_ptr<TLogStream> OpenNumbered();
    // The number after the highest of the numbered parts already in the output's folder.
    uint32_t FirstFreeNumber() const;
    void StartCommand(const std::string& Part);
    void RemoveOldParts();
    bool CommandRunningFor(const std::string& Part) const;

    struct TCommand {
        std::string Part;
        TChildProcess Child;
    };

    TLogPartsSettings FSettings;
    std::function<std::tm()> FLocalNow;
    TSay FSay, FError;
    uint32_t FCount = 0;
    uint32_t FFinishedCount = 0;
    // The number in the name of the next numbered part; 0 until the first is opened.
    uint32_t FNextNumber = 0;
    // Finished parts of this recording still on the disk, oldest first.
    std::deque<std::string> FFinished;
    std::vector<TCommand> FCommands;
};
