/*
 * Runs one invocation of the recorder and returns its exit status. Arguments are parsed first: an
 * error prints the message and a hint and returns the usage status, while --version, then --help,
 * prints to standard output and returns 0. Otherwise a device library is chosen, simulated, from
 * the context's Source or from its Library, and is either listed or recorded from.
 */
#include "recorder/RecorderMain.h"

#include "cli/ProgramName.h"
#include "core/Exceptions.h"
#include "device/SimulatedDevice.h"
#include "platform/Terminal.h"
#include "recorder/RecorderHelp.h"

namespace {

int Status(TExitStatus Status) {
    return static_cast<int>(Status);
}

} // namespace

int RecorderMain(const std::vector<std::string>& Arguments, const TRecorderContext& Context) {
    TRecorderIO IO = Context.IO;
    IO.ProgramName = ProgramNameOf(Arguments, IO.ProgramName);
    const auto Say = [&](const std::string& Text) {
        WriteAll(IO.Messages, ErrorLine(IO.ProgramName, Text));
    };

    const TParsedArguments Parsed = ParseRecorderArguments(ArgumentsAfterName(Arguments));
    const TRecorderOptions& Options = Parsed.Options;
    if (!Parsed.Error.empty()) {
        Say(Parsed.Error);
        WriteAll(IO.Messages, TryHelpLine(IO.ProgramName));
        return Status(TExitStatus::Usage);
    }
    // The version first when both are asked for, as the window has it.
    if (Options.Version) {
        WriteAll(IO.Output, VersionLine(IO.ProgramName));
        return Status(TExitStatus::Done);
    }
    if (Options.Help) {
        WriteAll(IO.Output, RecorderHelp(IO.ProgramName));
        return Status(TExitStatus::Done);
    }

    try {
        const TVordaxLibrary* Library;
        TLibrarySource* Source = nullptr;
        // Only getting the library is inside this try, so its Exception becomes NoDevice; failures
        // of listing or recording pass it by and reach the outer catch.
        try {
            if (Options.Simulated) {
                Library = &SimulatedLibrary();
            } else if (Context.Source) {
                TLibraryRequest Request;
                Request.Path = Options.Library;
                Request.RefuseUnusable = true;
                Request.InProcess = Options.LibraryInProcess;
                // Source is set only on this branch, so ListDevices and Record receive null
                // whenever the simulated device or Context.Library is used.
                Source = &Context.Source(Request);
                Library = &Source->Table();
            } else {
                Library = &Context.Library(Options.Library);
            }
        } catch (const Exception& Failure) {
            Say(Failure.Message());
            return Status(TExitStatus::NoDevice);
        }
        return Status(Options.List ? ListDevices(*Library, IO, Source)
                                   : Record(*Library, Options, IO, Source));
    } catch (...) {
        // Whatever a recording cannot report itself; a run under way has been stopped and its
        // log drained by the time this is reached.
        Say(DescribeCurrentException().Message);
        return Status(TExitStatus::DeviceRefused);
    }
}
