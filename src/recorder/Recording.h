#pragma once

// A recording from the command line: the window's run without the window. The same device calls
// in the same order, a read every 15 ms, the same file bytes and the same lines, printed instead
// of appended to a list; it ends at a signal, at the end of -t or -n, or when the reader of
// standard output leaves, always by the Stop path (end call, log drained, file closed).

#include "core/LogNaming.h"
#include "device/VordaxApi.h"
#include "platform/DiskSpace.h"
#include "platform/Terminal.h"
#include "recorder/RecorderOptions.h"
#include "run/ExitStatus.h"
#include "run/LibrarySource.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

// Where a recording reads and writes besides its device: the process's own descriptors and locale
// in the program, a test's in the tests.
struct TRecorderIO {
    std::string ProgramName = "questrovia-record"; // leads every error line
    int Output = StandardOutput;  // the CSV of "-o -", the device list, help and version
    int Messages = StandardError; // every line of the run, the errors and the progress
    bool OutputIsTerminal = false;
    bool MessagesAreTerminal = false;
    // The decimal symbol for the header, the rows and the readings, asked at the start.
    std::function<char()> DecimalSeparator = [] { return '.'; };
    // The local time, for a time-stamped file name.
    std::function<std::tm()> LocalTime = LocalTimeNow;
    // The wall clock and its local time, for a log in parts: when each part is due and the time
    // stamp in its name.
    std::function<std::chrono::system_clock::time_point()> WallClock = [] {
        return std::chrono::system_clock::now();
    };
    std::function<std::tm(std::chrono::system_clock::time_point)> ToLocalTime = LocalTimeAt;
    // The free space of a file system, for --min-free.
    std::function<int(const std::string& Path, TDiskSpace& Space)> DiskSpace = QueryDiskSpace;
};

// Prints the supported devices on Output, one per line as the window lists them.
// Source, when given, is where Library comes from: its host's loss is told (LibrarySource.h).
TExitStatus ListDevices(const TVordaxLibrary& Library, const TRecorderIO& IO,
                        TLibrarySource* Source = nullptr);

// Records as the options ask until the recording ends, and says how it went. Signals SIGINT,
// SIGTERM and SIGHUP are caught for the time of the call (one caller at a time). Raises only
// what it cannot report itself (no pipe for the signals, no memory).
// Source as for ListDevices: a lost host ends the run (TExitStatus::LibraryLost).
TExitStatus Record(const TVordaxLibrary& Library, const TRecorderOptions& Options,
                   const TRecorderIO& IO, TLibrarySource* Source = nullptr);
