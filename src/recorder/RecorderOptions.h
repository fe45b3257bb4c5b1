#pragma once

// The recorder's command line: what it asks for, read from the arguments, and the help text that
// describes it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TProgressMode { Auto, Never, Always };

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
    TProgressMode Progress = TProgressMode::Auto;
};

struct TParsedArguments {
    TRecorderOptions Options;
    // What is wrong with the arguments, naming the option as it was typed; empty when nothing is.
    std::string Error;
};

// Reads the arguments that follow the program's name. Long options take their value as the next
// argument or after "="; short ones as the next argument or joined ("-n2500"), and flags may be
// grouped ("-ql"). "--" ends the options. A later option overrides an earlier one of its kind.
TParsedArguments ParseRecorderArguments(const std::vector<std::string>& Arguments);

// The longest duration a nanosecond count can hold with room to spare: 2,500,000 hours.
inline constexpr uint64_t MaxDurationHours = 2'500'000;

// "90" or "90s" seconds, "15m" minutes, "2h" hours, "1d" days, with a fraction after a point if
// wanted ("1.5h", at most 9 decimals); more than zero and at most MaxDurationHours. Nothing for
// anything else, and then what is wrong in Problem when given.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view Text,
                                                      std::string* Problem = nullptr);

// The text of --help.
std::string RecorderHelp(const std::string& ProgramName);
