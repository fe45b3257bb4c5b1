#pragma once

// The recorder's command line: what it asks for, read from the arguments and from a --config file.

#include "cli/ProgressMode.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRecorderOptions {
    bool Help = false;
    bool Version = false;
    bool List = false;
    std::optional<uint32_t> Device; // none: the first supported device
    int Range0 = 1;                 // range codes, ±10V unless chosen
    int Range1 = 1;
    std::optional<std::string> Output; // "-" for standard output; none: a time-stamped name
    bool Force = false;
    bool NoLog = false;
    std::optional<std::chrono::nanoseconds> Duration;
    uint64_t Scans = 0; // 0: no limit
    std::optional<std::string> Library;
    // The device library is loaded into this process instead of questrovia-device-host's (one
    // of this program's machine; run/LibrarySource.h).
    bool LibraryInProcess = false;
    // The built-in simulated device records, whatever device library is installed.
    bool Simulated = false;
    TProgressMode Progress = TProgressMode::Auto;

    // A log in parts: a new one at each multiple of SplitEvery on the local clock, and before a
    // part would grow beyond SplitSize bytes (0: no size limit).
    std::optional<std::chrono::nanoseconds> SplitEvery;
    uint64_t SplitSize = 0;
    uint32_t Keep = 0; // at most this many parts of the run stay, the current one included; 0: all
    std::optional<std::string> OnClose; // run with each finished part's path
    // Stop before the log's file system has less free than this; none: the larger of 1% of it
    // and 100 MiB. 0 never stops.
    std::optional<uint64_t> MinFree;
    std::chrono::nanoseconds Sync{std::chrono::seconds(1)}; // 0: never
    std::optional<std::string> Config;

    // mqtt://HOST[:PORT]/TOPIC or mqtts://..., with its options.
    std::optional<std::string> Publish;
    std::optional<std::string> CaFile;
    std::optional<std::string> MqttAuth;
    std::chrono::nanoseconds PublishBuffer{std::chrono::seconds(60)};
    std::chrono::nanoseconds PublishInterval{std::chrono::seconds(1)};

    // Whether the log comes in parts.
    bool Split() const { return SplitEvery.has_value() || SplitSize > 0; }
};

struct TParsedArguments {
    TRecorderOptions Options;
    // What is wrong with the arguments, naming the option as it was typed; empty when nothing is.
    std::string Error;
};

// Reads the arguments that follow the program's name. Long options take their value as the next
// argument or after "="; short ones as the next argument or joined ("-n2500"), and flags may be
// grouped ("-ql"). "--" ends the options. A later option overrides an earlier one of its kind.
// With --config FILE the file's options come first, so that the command line overrides them: a
// flag of the file is undone by its negation (--no-force, --log, --no-simulated), and a --split
// on the command line replaces every --split of the file.
TParsedArguments ParseRecorderArguments(const std::vector<std::string>& Arguments);
