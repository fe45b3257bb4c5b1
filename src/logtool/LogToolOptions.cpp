/*
 * Turns the words after the program name into TLogToolOptions and an error text. ApplyOptions
 * walks the arguments in order, calling a setter from the option table for each option and
 * TakeOperand for each other word. Both write into the same TLogToolOptions, and command options
 * look at Command as it stands when they are met, so the command must come before them. Once the
 * whole line is read, CheckWhole checks what only the complete line shows, such as the number of
 * files and whether cut has -o.
 */
#include "logtool/LogToolOptions.h"

#include "cli/OptionTable.h"

namespace {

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
    // The progress options are open to every command, check included.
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

using TSetter = std::function<std::string(const std::string& Value, const std::string& Named)>;

// An option of a command: refused before the command and by the commands that do not take it.
TSetter OfCommand(const TLogToolOptions& Options, TSetter Set) {
    // Options is captured by reference, so the setters must not outlive the TLogToolOptions they
    // fill. ParseLogToolArguments keeps both within the one call.
    return [&Options, Set = std::move(Set)](const std::string& Value, const std::string& Named) {
        if (Options.Command == TLogCommand::None)
            return "option " + Named + " before the command: use check, stats or cut first";
        if (!Takes(Options.Command, Named))
            return std::string(CommandName(Options.Command)) + " takes no option " + Named;
        return Set(Value, Named);
    };
}

TSetter Time(std::optional<TTimeArgument>& Field, std::string& Text) {
    return [&Field, &Text](const std::string& Value, const std::string& Named) {
        const std::optional<TTimeArgument> Time = ParseTimeArgument(Value);
        if (!Time)
            return "bad time " + Quoted(Value) + " for " + Named +
                   ": use seconds from the first row (90, 1.5, 2m30s, 1h) or a time stamp in µs "
                   "as the file prints it (@1484000)";
        // A repeated --from or --to replaces the earlier one, and the text as typed is stored with
        // it for later messages.
        Field = Time;
        Text = Value;
        return std::string();
    };
}

TSetter Flag(bool& Field) {
    return [&Field](const std::string&, const std::string&) {
        Field = true;
        return std::string();
    };
}

TSetter Progress(TProgressMode& Field, TProgressMode Mode) {
    return [&Field, Mode](const std::string&, const std::string&) {
        Field = Mode;
        return std::string();
    };
}

// The third field says whether the option takes a value. Help and version are not wrapped by
// OfCommand, so they are accepted anywhere, even before the command. --quiet and --progress write
// the same field, so whichever comes later wins.
TOptionTable LogToolOptionTable(TLogToolOptions& Options) {
    return {
        {"help", 'h', false, Flag(Options.Help)},
        {"version", 0, false, Flag(Options.Version)},
        {"from", 0, true, OfCommand(Options, Time(Options.From, Options.FromText))},
        {"to", 0, true, OfCommand(Options, Time(Options.To, Options.ToText))},
        {"json", 0, false, OfCommand(Options, Flag(Options.Json))},
        {"output", 'o', true,
         OfCommand(Options,
                   [&Options](const std::string& Value, const std::string& Named) {
                       // -o "" is refused here, while "-" passes and stands for standard output.
                       if (Value.empty())
                           return "empty file name for " + Named;
                       Options.Output = Value;
                       return std::string();
                   })},
        {"force", 'f', false, OfCommand(Options, Flag(Options.Force))},
        {"quiet", 'q', false, OfCommand(Options, Progress(Options.Progress, TProgressMode::Never))},
        {"progress", 0, false,
         OfCommand(Options, Progress(Options.Progress, TProgressMode::Always))},
    };
}

// The command first, then its files.
std::string TakeOperand(TLogToolOptions& Options, const std::string& Argument) {
    // Once a command is set, every further operand is a FILE, even one spelled check, stats or
    // cut.
    if (Options.Command != TLogCommand::None) {
        Options.Files.push_back(Argument);
        return {};
    }
    if (Argument == "check")
        Options.Command = TLogCommand::Check;
    else if (Argument == "stats")
        Options.Command = TLogCommand::Stats;
    else if (Argument == "cut")
        Options.Command = TLogCommand::Cut;
    else
        return "unknown command " + Quoted(Argument) + ": use check, stats or cut";
    return {};
}

// The checks that need the whole command line.
std::string CheckWhole(const TLogToolOptions& Options) {
    const char* Name = CommandName(Options.Command);
    if (Options.Command == TLogCommand::None)
        return "no command: use check, stats or cut";
    if (Options.Files.empty())
        return std::string(Name) + " needs a FILE";
    // Only check takes several files. For "stats a.csv b.csv" this returns "stats takes one FILE,
    // not 2".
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
    // Short options stand alone ("-qf" is no option), and messages name them by their long
    // names.
    Parsed.Error = ApplyOptions(
        LogToolOptionTable(Options), Arguments,
        [&Options](const std::string& Argument) { return TakeOperand(Options, Argument); },
        {.GroupedShortOptions = false, .ShortNamedAsTyped = false});
    // Help and version skip the whole-line checks, so --help with no command still succeeds.
    if (Parsed.Error.empty() && !Options.Help && !Options.Version)
        Parsed.Error = CheckWhole(Options);
    return Parsed;
}
