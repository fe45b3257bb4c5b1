#pragma once

// The names in a folder: readdir on POSIX, FindFirstFileW on Windows (whose names come back as
// Windows-1252 bytes, as every file name of the program is there).

#include <string>
#include <vector>

// Fills Names with the names of the entries of Folder (neither "." nor ".."), in no particular
// order. Returns 0, or the errno of the failure.
int FolderNames(const std::string& Folder, std::vector<std::string>& Names) noexcept;
