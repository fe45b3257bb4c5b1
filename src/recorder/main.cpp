// questrovia-record: the window's recording from a shell. Everything but the process's own
// surroundings (descriptors, locale, the device library) is in RecorderMain.

#include "core/Exceptions.h"
#include "decimalseparator/DecimalSeparator.h"
#include "platform/ProgramName.h"
#include "platform/Terminal.h"
#include "platform/WriteSignals.h"
#include "recorder/RecorderMain.h"
#include "run/LibrarySource.h"

#include <optional>

int main(int argc, char* argv[]) {
    // A closed standard output or a file size limit must fail a write, not end the program
    // with rows still queued.
    IgnoreWriteSignals();

    std::optional<TLibrarySource> Source;
    TRecorderContext Context;
    Context.IO.OutputIsTerminal = IsTerminal(StandardOutput);
    Context.IO.MessagesAreTerminal = IsTerminal(StandardError);
    // The window's decimal symbol, read the same way.
    Context.IO.DecimalSeparator = UserDecimalSeparator;
    Context.Source = [&](TLibraryRequest Request) -> TLibrarySource& {
        Request.ProgramPath = OwnProgramPath();
        // Found but unusable: unlike the window, whose user sees the simulated device in its
        // list, a recorder left alone must not record simulated rows as if they were the
        // device's. It records the simulator only when asked to (--simulated).
        Request.RefusalNote =
            "; not recording (--simulated records the built-in simulated device instead)";
        Source.emplace(Request);
        return *Source;
    };
    return RecorderMain(std::vector<std::string>(argv, argv + argc), Context);
}
