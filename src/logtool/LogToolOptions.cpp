#include "logtool/LogToolOptions.h"

#include "platform/ProgramName.h"

namespace {

std::string Quoted(const std::string& Text) {
    return "'" + Text + "'";
}

const char* CommandName(TLogCommand Command) {
    switch (Command) {
    case TLogCommand::Check:
        return "check";
    case TLogCommand::Stats:
        return "stats";
    case TLogCommand::Cut:
        return "cut";
    case TLogCommand::None:
        break;
    }
    return "";
}

// Which options each command takes.
bool Takes(TLogCommand Command, const std::string& Option) {
    if (Option == "--quiet" || Option == "--progress")
        return true;
    switch (Command) {
    case TLogCommand::Check:
        return false;
    case TLogCommand::Stats:
        return Option == "--from" || Option == "--to" || Option == "--json";
    case TLogCommand::Cut:
        return Option == "--from" || Option == "--to" || Option == "--output" ||
               Option == "--force";
    case TLogCommand::None:
        break;
    }
    return false;
}

// The checks that need the whole command line.
std::string CheckWhole(const TLogToolOptions& Options) {
    const char* Name = CommandName(Options.Command);
    if (Options.Command == TLogCommand::None)
        return "no command: use check, stats or cut";
    if (Options.Files.empty())
        return std::string(Name) + " needs a FILE";
    if (Options.Command != TLogCommand::Check && Options.Files.size() > 1)
        return std::string(Name) + " takes one FILE, not " + std::to_string(Options.Files.size());
    if (Options.Command == TLogCommand::Cut) {
        if (!Options.Output)
            return "cut needs -o OUT (or -o - for standard output)";
        if (Options.Files[0] == "-")
            return "cut reads its FILE twice, so it cannot be standard input";
    }
    return {};
}

} // namespace

TParsedLogToolArguments ParseLogToolArguments(const std::vector<std::string>& Arguments) {
    TParsedLogToolArguments Parsed;
    TLogToolOptions& Options = Parsed.Options;
    std::string& Error = Parsed.Error;
    bool OptionsEnded = false;
    for (size_t I = 0; I < Arguments.size() && Error.empty(); ++I) {
        const std::string& Argument = Arguments[I];
        if (OptionsEnded || Argument == "-" || Argument.empty() || Argument[0] != '-') {
            if (Options.Command != TLogCommand::None) {
                Options.Files.push_back(Argument);
                continue;
            }
            if (Argument == "check")
                Options.Command = TLogCommand::Check;
            else if (Argument == "stats")
                Options.Command = TLogCommand::Stats;
            else if (Argument == "cut")
                Options.Command = TLogCommand::Cut;
            else
                Error = "unknown command " + Quoted(Argument) + ": use check, stats or cut";
            continue;
        }
        if (Argument == "--") {
            OptionsEnded = true;
            continue;
        }
        // The option's long name, and its value when one was attached with "=" or to "-o".
        std::string Name = Argument;
        std::optional<std::string> Value;
        if (Argument.starts_with("--")) {
            const size_t Equals = Argument.find('=');
            if (Equals != std::string::npos) {
                Name = Argument.substr(0, Equals);
                Value = Argument.substr(Equals + 1);
            }
        } else if (Argument.starts_with("-o")) {
            Name = "--output";
            if (Argument.size() > 2)
                Value = Argument.substr(2);
        } else if (Argument == "-q") {
            Name = "--quiet";
        } else if (Argument == "-h") {
            Name = "--help";
        } else if (Argument == "-f") {
            Name = "--force";
        } else {
            Error = "unknown option " + Quoted(Argument);
            break;
        }
        const bool NeedsValue = Name == "--from" || Name == "--to" || Name == "--output";
        const bool Known = NeedsValue || Name == "--help" || Name == "--version" ||
                           Name == "--json" || Name == "--force" || Name == "--quiet" ||
                           Name == "--progress";
        if (!Known) {
            Error = "unknown option " + Quoted(Name);
            break;
        }
        if (!NeedsValue && Value) {
            Error = "option " + Name + " takes no value";
            break;
        }
        if (NeedsValue && !Value) {
            if (I + 1 >= Arguments.size()) {
                Error = "option " + Name + " needs a value";
                break;
            }
            Value = Arguments[++I];
        }
        if (Name == "--help") {
            Options.Help = true;
            continue;
        }
        if (Name == "--version") {
            Options.Version = true;
            continue;
        }
        if (Options.Command == TLogCommand::None) {
            Error = "option " + Name + " before the command: use check, stats or cut first";
            break;
        }
        if (!Takes(Options.Command, Name)) {
            Error = std::string(CommandName(Options.Command)) + " takes no option " + Name;
            break;
        }
        if (Name == "--from" || Name == "--to") {
            const std::optional<TTimeArgument> Time = ParseTimeArgument(*Value);
            if (!Time) {
                Error = "bad time " + Quoted(*Value) + " for " + Name +
                        ": use seconds from the first row (90, 1.5, 2m30s, 1h) or a time stamp "
                        "in µs as the file prints it (@1484000)";
                break;
            }
            (Name == "--from" ? Options.From : Options.To) = Time;
            (Name == "--from" ? Options.FromText : Options.ToText) = *Value;
        } else if (Name == "--output") {
            if (Value->empty()) {
                Error = "empty file name for " + Name;
                break;
            }
            Options.Output = *Value;
        } else if (Name == "--json") {
            Options.Json = true;
        } else if (Name == "--force") {
            Options.Force = true;
        } else if (Name == "--quiet") {
            Options.Progress = TProgressMode::Never;
        } else if (Name == "--progress") {
            Options.Progress = TProgressMode::Always;
        }
    }
    if (Error.empty() && !Options.Help && !Options.Version)
        Error = CheckWhole(Options);
    return Parsed;
}

std::string LogToolHelp(const std::string& ProgramName) {
    return "Usage: " + ProgramName + " check FILE...\n" + "  or:  " + ProgramName +
           " stats FILE [--from T] [--to T] [--json]\n" + "  or:  " + ProgramName +
           " cut FILE [--from T] [--to T] -o OUT|- [--force]\n" +
           "Reads the CSV logs that Questrovia and questrovia-record write (either form, the\n"
           "point form or the comma form with ';' between fields), also while they are being\n"
           "written, without disturbing the writer.\n"
           "\n"
           "  check    the header, rows, duration, usual step, every gap, time going\n"
           "           backwards, wraps of the 32-bit time stamp, bad lines, a partial last line\n"
           "  stats    the rows in [T1, T2) and, per channel, count, min, max, mean, RMS,\n"
           "           standard deviation and peak-to-peak of the finite values (NAN,\n"
           "           INF and -INF counted apart)\n"
           "  cut      the header and exactly the bytes of the rows in [T1, T2), nothing\n"
           "           reformatted, into OUT (- for standard output)\n"
           "\n"
           "      --from T      the span's start (default: the first row)\n"
           "      --to T        the span's end, not included (default: after the last row)\n"
           "      --json        stats as JSON: rows, first_us, last_us and channels, each\n"
           "                      with count, min, max, mean, rms, std, p2p, nan, inf, -inf\n"
           "  -o, --output OUT  cut: where to write; - for standard output\n"
           "  -f, --force       cut: let OUT replace an existing file (never the input)\n"
           "  -q, --quiet       show no progress\n"
           "      --progress    show progress even when standard error is not a terminal\n"
           "  -h, --help        show this help and exit\n"
           "      --version     show the version and exit\n"
           "\n"
           "T is seconds from the first row on the log's time line, so a gap counts as the\n"
           "time it lasted: 90, 1.5, 90s, 2m30s, 1h; or a time stamp in µs as the file prints\n"
           "it: @1484000, the first place in file order that shows it. Where the time stamp\n"
           "goes backwards, a new segment of the time line follows on one usual step later.\n"
           "FILE - reads standard input (check and stats). Numbers are\n"
           "printed with a point whatever the locale. On a terminal, reading a file that takes\n"
           "more than a second shows its progress on standard error.\n"
           "\n"
           "Exit status:\n"
           "  0  done; for check, every log is clean\n"
           "  1  check: a log has a problem (a gap, time going backwards, a bad line or a\n"
           "     partial last line)\n"
           "  2  bad usage: an unknown command or option, a bad time, a time out of range\n"
           "  3  a file cannot be read or is not a log, or OUT cannot be written\n"
           "For several files, the highest status.\n"
           "\n"
           "More in " +
           ManualReference(ProgramName) + ".\n";
}
