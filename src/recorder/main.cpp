// questrovia-record: the window's recording from a shell. Everything but the process's own
// surroundings (descriptors, locale, the device library) is in RecorderMain.

#include "Console.h"
#include "DecimalSeparator.h"
#include "DeviceLibrary.h"
#include "RecorderMain.h"
#include "WriteSignals.h"

#include <QLocale>
#include <optional>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // A closed standard output or a file size limit must fail a write, not end the program
    // with rows still queued.
    IgnoreWriteSignals();

    std::optional<TDeviceLibrary> Loaded;
    TRecorderContext Context;
    Context.IO.OutputIsTerminal = isatty(STDOUT_FILENO) == 1;
    Context.IO.MessagesAreTerminal = isatty(STDERR_FILENO) == 1;
    // The window's decimal symbol, the same way: QtCore's system locale.
    Context.IO.DecimalSeparator = [] { return DecimalSeparatorOf(QLocale::system()); };
    Context.Library = [&](const std::optional<std::string>& Path) -> const TVordaxLibrary& {
        if (Path) {
            Loaded.emplace(LoadDeviceLibraryAt(*Path));
        } else {
            Loaded.emplace(LoadDeviceLibrary());
            // Found but unusable: said, and the simulated device serves, as in the window.
            if (!Loaded->Problem().empty())
                WriteAll(STDERR_FILENO, Loaded->Problem() + "\n");
        }
        return Loaded->Table();
    };
    return RecorderMain(std::vector<std::string>(argv, argv + argc), Context);
}
