#pragma once

// The whole command: the arguments read, help, version, the device list or a recording, and the
// exit status. main() only hands it the process's own surroundings, so tests can run it in their
// own process with a scripted device library.

#include "recorder/Recording.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TRecorderContext {
    TRecorderIO IO;
    // The device library: the one in the file Path for --library, raising Exception when it cannot
    // serve; otherwise the one found as the window finds it, raising Exception when one is found
    // that cannot serve. What it returns stays valid until RecorderMain returns. Not asked for
    // with --simulated.
    std::function<const TVordaxLibrary&(const std::optional<std::string>& Path)> Library;
    // Where set, the program's own choice of source instead of Library (LibrarySource.h): made
    // with the options' --library and --library-in-process, raising Exception as Library does;
    // what it returns stays valid until RecorderMain returns.
    std::function<TLibrarySource&(const TLibraryRequest& Request)> Source;
};

// Arguments as main() gets them, the program's path first. Returns the exit status.
int RecorderMain(const std::vector<std::string>& Arguments, const TRecorderContext& Context);
