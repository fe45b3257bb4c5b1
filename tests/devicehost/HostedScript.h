#pragma once

// The scripted device library (tests/device) served by the real device host: the script and the
// call log in a scratch folder, the hosted library started on them.

#include "devicehost/HostedLibrary.h"
#include "support/ScratchDir.h"

#include <optional>
#include <string>

class THostedScript {
  public:
    explicit THostedScript(const std::string& Script,
                           std::optional<std::chrono::milliseconds> CallTimeout = std::nullopt);

    const TVordaxLibrary& Table() const { return FHosted->Table(); }
    THostedLibrary& Hosted() { return *FHosted; }
    // The calls the library got, one DescribeCall line each; empty before the first.
    std::string Log() const;

  private:
    TScratchDir FDir;
    std::optional<THostedLibrary> FHosted;
};

// The options that start the real host on the scripted library with Script.
THostedOptions ScriptedHostOptions(const TScratchDir& Dir, const std::string& Script);

// How the system reports a process ended by a bad memory access: "killed by signal 11 (SIGSEGV)"
// on Linux, "exception 0xC0000005" on Windows.
std::string SegmentationFaultEnding();
