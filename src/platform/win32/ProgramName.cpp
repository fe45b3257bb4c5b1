/*
 * Turns how the program was started into its bare name, and gives its own path and where its
 * manual lies.
 */
#include "platform/ProgramName.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <cctype>
#include <windows.h>

std::string ProgramNameFrom(const std::string& StartedAs) {
    // A drive's colon also separates, so "C:tool.exe" gives "tool".
    const size_t Separator = StartedAs.find_last_of("/\\:");
    std::string Name = Separator == std::string::npos ? StartedAs : StartedAs.substr(Separator + 1);
    constexpr std::string_view Extension = ".exe";
    // Case is ignored, so "Tool.EXE" gives "Tool"; a name that is only ".exe" stays whole.
    if (Name.size() > Extension.size() &&
        std::equal(Extension.begin(), Extension.end(), Name.end() - Extension.size(),
                   [](char A, char B) { return A == std::tolower(static_cast<unsigned char>(B)); }))
        Name.resize(Name.size() - Extension.size());
    return Name;
}

std::string ManualReference(const std::string&) {
    return "README.txt beside the program";
}

std::string OwnProgramPath() {
    return ModuleFileName(nullptr);
}
