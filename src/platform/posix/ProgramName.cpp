/*
 * Finds the program's own name from how it was started, builds a manual-page reference from a
 * name, and finds the running executable's path through the /proc/self/exe link.
 */
#include "platform/ProgramName.h"

#include <climits>
#include <unistd.h>

std::string ProgramNameFrom(const std::string& StartedAs) {
    const size_t Slash = StartedAs.rfind('/');
    // A path such as /usr/bin/tool gives tool; a name without a slash comes back whole, and one
    // ending in a slash gives an empty name.
    return Slash == std::string::npos ? StartedAs : StartedAs.substr(Slash + 1);
}

std::string ManualReference(const std::string& ProgramName) {
    return "man " + ProgramName;
}

std::string OwnProgramPath() {
    std::string Path(PATH_MAX, '\0');
    const ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size());
    // readlink adds no terminating NUL and cuts off long targets without saying so, so a result
    // that fills the whole buffer is taken as failure and gives an empty path.
    if (Length <= 0 || static_cast<size_t>(Length) >= Path.size())
        return {};
    Path.resize(static_cast<size_t>(Length));
    return Path;
}
