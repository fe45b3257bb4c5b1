#include "logtool/LogToolMain.h"

#include "core/Exceptions.h"
#include "core/Version.h"
#include "logtool/LogCommands.h"
#include "platform/ProgramName.h"

void Say(const TLogToolIO& IO, const std::string& Text) {
    IO.Err(IO.ProgramName + ": " + Text + "\n");
}

int LogToolMain(const std::vector<std::string>& Arguments, const TLogToolIO& Given) {
    TLogToolIO IO = Given;
    if (!Arguments.empty() && !Arguments[0].empty())
        IO.ProgramName = ProgramNameFrom(Arguments[0]);
    const TParsedLogToolArguments Parsed = ParseLogToolArguments(
        Arguments.empty() ? std::vector<std::string>()
                          : std::vector<std::string>(Arguments.begin() + 1, Arguments.end()));
    const TLogToolOptions& Options = Parsed.Options;
    if (!Parsed.Error.empty()) {
        Say(IO, Parsed.Error);
        IO.Err("Try '" + IO.ProgramName + " --help' for more information.\n");
        return static_cast<int>(TLogToolStatus::Usage);
    }
    if (Options.Version) {
        IO.Out(IO.ProgramName + " " + QUESTROVIA_VERSION + "\n");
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
