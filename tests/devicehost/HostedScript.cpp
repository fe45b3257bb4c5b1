/*
 * Builds the options that start the device host on the scripted library, with the script and call
 * log held in a scratch folder. THostedScript starts a hosted library on those options, and Log
 * reads the call log back.
 */
#include "devicehost/HostedScript.h"

#include <filesystem>

THostedOptions ScriptedHostOptions(const TScratchDir& Dir, const std::string& Script) {
    WriteFile(Dir.File("script"), Script);
    THostedOptions Options;
    Options.HostPath = DEVICE_HOST_PATH;
    Options.LibraryPath = SCRIPTED_LIBRARY_PATH;
    // Both paths reach the host through its environment.
    Options.Environment = {"QUESTROVIA_TEST_SCRIPT=" + Dir.File("script"),
                           "QUESTROVIA_TEST_CALL_LOG=" + Dir.File("calls")};
    return Options;
}

THostedScript::THostedScript(const std::string& Script,
                             std::optional<std::chrono::milliseconds> CallTimeout) {
    THostedOptions Options = ScriptedHostOptions(FDir, Script);
    Options.CallTimeout = CallTimeout;
    FHosted.emplace(std::move(Options));
}

std::string THostedScript::Log() const {
    // Empty until a call has created the log file.
    return std::filesystem::exists(FDir.File("calls")) ? ReadFile(FDir.File("calls"))
                                                       : std::string();
}
