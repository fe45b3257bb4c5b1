/*
 * Runs the tool from start to end. It takes the program name from the arguments, parses the rest,
 * and then reports a usage error, prints the version or help, or runs the chosen command. The
 * command's status, or Unreadable for any exception that escapes, becomes the exit code.
 */
#include "logtool/LogToolMain.h"

#include "cli/ProgramName.h"
#include "core/Exceptions.h"
#include "logtool/LogCommands.h"
#include "logtool/LogToolHelp.h"

void Say(const TLogToolIO& IO, const std::string& Text) {
    IO.Err(ErrorLine(IO.ProgramName, Text));
}

int LogToolMain(const std::vector<std::string>& Arguments, const TLogToolIO& Given) {
    TLogToolIO IO = Given;
    IO.ProgramName = ProgramNameOf(Arguments, IO.ProgramName);
    const TParsedLogToolArguments Parsed = ParseLogToolArguments(ArgumentsAfterName(Arguments));
    const TLogToolOptions& Options = Parsed.Options;
    // A parse error wins over --help and --version, so a bad argument given beside --help still
    // exits with 2.
    if (!Parsed.Error.empty()) {
        Say(IO, Parsed.Error);
        IO.Err(TryHelpLine(IO.ProgramName));
        return static_cast<int>(TLogToolStatus::Usage);
    }
    if (Options.Version) {
        IO.Out(VersionLine(IO.ProgramName));
        return 0;
    }
    if (Options.Help) {
        IO.Out(LogToolHelp(IO.ProgramName));
        return 0;
    }
    TLogToolStatus Status = TLogToolStatus::Unreadable;
    try {
        switch (Options.Command) {
        case TLogCommand::Check:
            Status = CheckLogs(Options, IO);
            break;
        case TLogCommand::Stats:
            Status = ShowStats(Options, IO);
            break;
        case TLogCommand::Cut:
            Status = CutLog(Options, IO);
            break;
        // ParseLogToolArguments reports "no command" unless --help or --version was given, and
        // both of those return above, so a None command does not reach this switch.
        case TLogCommand::None:
            break;
        }
    } catch (...) {
        // What no command reports itself: running out of memory, say.
        Say(IO, DescribeCurrentException().Message);
        Status = TLogToolStatus::Unreadable;
    }
    return static_cast<int>(Status);
}
