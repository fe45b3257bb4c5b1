// questrovia-record: the window's recording from a shell. Everything but the process's own
// surroundings (descriptors, locale, the device library) is in RecorderMain.

#include "Console.h"
#include "DecimalSeparator.h"
#include "DeviceLibrary.h"
#include "RecorderMain.h"
#include "WriteSignals.h"

#include <optional>

int main(int argc, char* argv[]) {
    // A closed standard output or a file size limit must fail a write, not end the program
    // with rows still queued.
    IgnoreWriteSignals();

    std::optional<TDeviceLibrary> Loaded;
    TRecorderContext Context;
    Context.IO.OutputIsTerminal = IsTerminal(StandardOutput);
    Context.IO.MessagesAreTerminal = IsTerminal(StandardError);
    // The window's decimal symbol, read the same way.
    Context.IO.DecimalSeparator = UserDecimalSeparator;
    Context.Library = [&](const std::optional<std::string>& Path) -> const TVordaxLibrary& {
        if (Path) {
            Loaded.emplace(LoadDeviceLibraryAt(*Path));
        } else {
            Loaded.emplace(LoadDeviceLibrary());
            // Found but unusable: said, and the simulated device serves, as in the window.
            if (!Loaded->Problem().empty())
                WriteAll(StandardError, Loaded->Problem() + "\n");
        }
        return Loaded->Table();
    };
    return RecorderMain(std::vector<std::string>(argv, argv + argc), Context);
}
