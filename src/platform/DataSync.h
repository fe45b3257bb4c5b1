#pragma once

// Getting a file's written data onto the disk itself, past the system's cache, so that a power
// cut cannot take it: fdatasync on POSIX, FlushFileBuffers on Windows.

#include <cstdint>

// Handle is a file's native handle (TFile::NativeHandle). Returns 0, or the errno of the failure
// (EIO when the disk refused; EINVAL for a handle that cannot be synced, such as a pipe).
int SyncFileData(intptr_t Handle) noexcept;
