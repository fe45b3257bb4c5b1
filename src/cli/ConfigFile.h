#pragma once

// A program's configuration file, as a service reads it (questrovia-record's --config): its long
// options, one a line, without or with the leading "--", the value after a space or "=" (the rest
// of the line, spaces inside kept: "output /srv/rig 1/run.csv"). Blank lines and lines starting
// with "#" are left out, and a
// "#" after a space or a tab starts a comment to the end of the line.

#include <optional>
#include <string>
#include <vector>

struct TConfigLine {
    unsigned Number = 0;  // 1 for the file's first line
    std::string Argument; // "--name" or "--name=value", as on a command line
};

// The option lines of the file Path; nothing when it cannot be read, and then why in Problem
// ("cannot read FILE: reason").
std::optional<std::vector<TConfigLine>> ReadConfigFile(const std::string& Path,
                                                       std::string& Problem);

// The option lines of a configuration's text.
std::vector<TConfigLine> ConfigLines(const std::string& Text);
