#include "recorder/RecorderMain.h"

#include "core/Exceptions.h"
#include "core/Version.h"
#include "device/SimulatedDevice.h"
#include "platform/ProgramName.h"
#include "recorder/Console.h"

namespace {

int Status(TExitStatus Status) {
    return static_cast<int>(Status);
}

} // namespace

int RecorderMain(const std::vector<std::string>& Arguments, const TRecorderContext& Context) {
    TRecorderIO IO = Context.IO;
    if (!Arguments.empty() && !Arguments[0].empty())
        IO.ProgramName = ProgramNameFrom(Arguments[0]);
    const auto Say = [&](const std::string& Text) {
        WriteAll(IO.Messages, IO.ProgramName + ": " + Text + "\n");
    };

    const TParsedArguments Parsed = ParseRecorderArguments(
        Arguments.empty() ? std::vector<std::string>()
                          : std::vector<std::string>(Arguments.begin() + 1, Arguments.end()));
    const TRecorderOptions& Options = Parsed.Options;
    if (!Parsed.Error.empty()) {
        Say(Parsed.Error);
        WriteAll(IO.Messages, "Try '" + IO.ProgramName + " --help' for more information.\n");
        return Status(TExitStatus::Usage);
    }
    // The version first when both are asked for, as the window has it.
    if (Options.Version) {
        WriteAll(IO.Output, IO.ProgramName + " " + QUESTROVIA_VERSION + "\n");
        return Status(TExitStatus::Done);
    }
    if (Options.Help) {
        WriteAll(IO.Output, RecorderHelp(IO.ProgramName));
        return Status(TExitStatus::Done);
    }

    try {
        const TVordaxLibrary* Library;
        try {
            Library = Options.Simulated ? &SimulatedLibrary() : &Context.Library(Options.Library);
        } catch (const Exception& Failure) {
            Say(Failure.Message());
            return Status(TExitStatus::NoDevice);
        }
        return Status(Options.List ? ListDevices(*Library, IO) : Record(*Library, Options, IO));
    } catch (...) {
        // Whatever a recording cannot report itself; a run under way has been stopped and its
        // log drained by the time this is reached.
        Say(DescribeCurrentException().Message);
        return Status(TExitStatus::DeviceRefused);
    }
}
