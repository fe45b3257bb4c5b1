/*
 * Builds a program's name from its own path, and the standard lines that carry it: errors, the
 * usage hint, the version and the pointer to the manual.
 */
#include "cli/ProgramName.h"

#include "core/Version.h"
#include "platform/ProgramName.h"

std::string ProgramNameOf(const std::vector<std::string>& Arguments, const std::string& Default) {
    // A missing or empty path gives Default rather than an empty name in every message.
    if (Arguments.empty() || Arguments[0].empty())
        return Default;
    return ProgramNameFrom(Arguments[0]);
}

std::vector<std::string> ArgumentsAfterName(const std::vector<std::string>& Arguments) {
    if (Arguments.empty())
        return {};
    // An empty list gives an empty result, with no path to skip.
    return std::vector<std::string>(Arguments.begin() + 1, Arguments.end());
}

std::string ErrorLine(const std::string& ProgramName, const std::string& Text) {
    return ProgramName + ": " + Text + "\n";
}

std::string TryHelpLine(const std::string& ProgramName) {
    return "Try '" + ProgramName + " --help' for more information.\n";
}

std::string VersionLine(const std::string& ProgramName) {
    return ProgramName + " " + QUESTROVIA_VERSION + "\n";
}

std::string ManualLine(const std::string& ProgramName) {
    return "More in " + ManualReference(ProgramName) + ".\n";
}
