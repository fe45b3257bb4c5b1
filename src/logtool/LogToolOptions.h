#pragma once

// questrovia-log's command line: the command, its files and options.

#include "cli/ProgressMode.h"
#include "cli/TimeArgument.h"

#include <optional>
#include <string>
#include <vector>

enum class TLogCommand { None, Check, Stats, Cut };

struct TLogToolOptions {
    bool Help = false;
    bool Version = false;
    TLogCommand Command = TLogCommand::None;
    std::vector<std::string> Files; // "-" for standard input
    std::optional<TTimeArgument> From;
    std::optional<TTimeArgument> To;
    std::string FromText; // as typed, for messages
    std::string ToText;
    bool Json = false;
    std::optional<std::string> Output; // cut: "-" for standard output
    bool Force = false;
    TProgressMode Progress = TProgressMode::Auto;
};

struct TParsedLogToolArguments {
    TLogToolOptions Options;
    // What is wrong, naming the option or argument as typed; empty when nothing is.
    std::string Error;
};

// Reads the arguments after the program's name: the command first, then files and options in
// any order. Long options take their value as the next argument or after "="; "--" ends the
// options.
TParsedLogToolArguments ParseLogToolArguments(const std::vector<std::string>& Arguments);
