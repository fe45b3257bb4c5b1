#pragma once

// The Windows side's translation of its own error codes into the errno numbers the rest of the
// program knows.

#include <windows.h>

int ErrnoFromWin32(DWORD Code) noexcept;
