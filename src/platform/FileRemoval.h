#pragma once

// Removing a file by name: unlink on POSIX, DeleteFileW on Windows (whose name bytes are
// Windows-1252, as every file name of the program is there).

#include <string>

// Returns 0, or the errno of the failure (ENOENT when nothing has that name).
int RemoveFile(const std::string& Name) noexcept;
