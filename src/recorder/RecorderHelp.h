#pragma once

// The text of questrovia-record --help, with what this build and this system offer.

#include <string>

std::string RecorderHelp(const std::string& ProgramName);
