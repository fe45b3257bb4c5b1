#pragma once

// A command line for CreateProcessW that the child's runtime splits back into exactly the
// arguments given: no shell, no expansion, no quoting to get wrong.

#include <string>
#include <vector>

// Program, then each argument, as the Microsoft C runtime's (and CommandLineToArgvW's) splitting
// gives them back; the texts are the program's Windows-1252 bytes.
std::wstring CommandLineOf(const std::string& Program, const std::vector<std::string>& Arguments);
