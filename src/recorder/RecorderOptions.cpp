#include "recorder/RecorderOptions.h"

#include "cli/ConfigFile.h"
#include "recorder/RecorderOptionTable.h"

namespace {

// Combinations that cannot be meant as typed.
std::string CheckCombination(const TRecorderOptions& Options) {
    if (Options.NoLog && Options.Output)
        return "--no-log and --output exclude each other";
    if (Options.Simulated && Options.Library)
        return "--simulated and --library exclude each other";
    const bool Parts = Options.Split();
    const bool NoFile = Options.NoLog || Options.Output == "-";
    if (Parts && NoFile)
        return std::string("--split needs a log file, not ") +
               (Options.NoLog ? "--no-log" : "standard output");
    if (Options.Keep > 0 && !Parts)
        return "--keep needs --split";
    if (Options.OnClose && NoFile)
        return std::string("--on-close needs a log file, not ") +
               (Options.NoLog ? "--no-log" : "standard output");
    if (Options.Publish && Options.NoLog)
        return "--publish needs a log: --no-log keeps none";
    if (!Options.Publish && (Options.CaFile || Options.MqttAuth))
        return std::string(Options.CaFile ? "--ca" : "--mqtt-auth") + " needs --publish";
    return {};
}

// The options of Arguments applied to Options in order; what is wrong, or empty. The recorder
// takes no argument that is not an option.
std::string ApplyArguments(TRecorderOptions& Options, const std::vector<std::string>& Arguments) {
    return ApplyOptions(RecorderOptionTable(Options), Arguments, [](const std::string& Argument) {
        return "unexpected argument " + Quoted(Argument);
    });
}

// Options that only make sense typed on a command line: another file, or an answer instead of a
// recording, which would make a service exit at once with nothing recorded.
bool CommandLineOnly(const std::string& Argument) {
    for (const char* Name : {"--config", "--help", "--version", "--list"})
        if (Argument == Name || Argument.starts_with(std::string(Name) + "="))
            return true;
    return false;
}

// The options of the configuration file Path, then those of the command line over them;
// CommandLine holds the command line's options alone.
std::string ApplyConfig(TRecorderOptions& Options, const std::string& Path,
                        const std::vector<std::string>& Arguments,
                        const TRecorderOptions& CommandLine) {
    std::string Problem;
    const std::optional<std::vector<TConfigLine>> Lines = ReadConfigFile(Path, Problem);
    if (!Lines)
        return "--config: " + Problem;
    TRecorderOptions FromFile;
    for (const TConfigLine& Line : *Lines) {
        const std::string Where = Path + ":" + std::to_string(Line.Number) + ": ";
        if (CommandLineOnly(Line.Argument))
            return Where + Line.Argument.substr(0, Line.Argument.find('=')) +
                   " is for the command line only";
        if (std::string Error = ApplyArguments(FromFile, {Line.Argument}); !Error.empty())
            return Where + Error;
    }
    // Both kinds of split add up within one place; the command line's replace the file's.
    if (CommandLine.Split()) {
        FromFile.SplitEvery.reset();
        FromFile.SplitSize = 0;
    }
    FromFile.Config = Path;
    Options = FromFile;
    return ApplyArguments(Options, Arguments);
}

} // namespace

TParsedArguments ParseRecorderArguments(const std::vector<std::string>& Arguments) {
    TParsedArguments Parsed;
    TRecorderOptions& Options = Parsed.Options;
    Parsed.Error = ApplyArguments(Options, Arguments);
    if (Parsed.Error.empty() && Options.Config && !Options.Help && !Options.Version)
        Parsed.Error = ApplyConfig(Options, *Options.Config, Arguments, TRecorderOptions(Options));
    if (Parsed.Error.empty() && !Options.Help && !Options.Version && !Options.List)
        Parsed.Error = CheckCombination(Options);
    return Parsed;
}
