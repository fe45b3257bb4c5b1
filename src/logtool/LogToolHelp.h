#pragma once

// The text of questrovia-log --help.

#include <string>

std::string LogToolHelp(const std::string& ProgramName);
