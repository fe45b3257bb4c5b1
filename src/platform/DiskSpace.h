#pragma once

// How much room the file system that holds a path has left: statvfs on POSIX,
// GetDiskFreeSpaceExW on Windows.

#include <cstdint>
#include <string>

struct TDiskSpace {
    uint64_t Available = 0; // bytes this process may still write (the root's reserve left out)
    uint64_t Total = 0;     // the file system's size in bytes
};

// Path names a file or folder on that file system (a folder: a file not created yet has no space
// of its own to ask about). Returns 0, or the errno of the failure.
int QueryDiskSpace(const std::string& Path, TDiskSpace& Space) noexcept;
