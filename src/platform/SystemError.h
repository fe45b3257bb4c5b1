#pragma once

// Errors of the operating system, as the rest of the program sees them: errno numbers on both
// sides (the Windows side translates its own codes), so that a caller can tell "the name exists"
// or "the reader has gone" the same way everywhere, and a text for each in the user's words.

#include <string>

// The system's description of Code, an errno number: "No space left on device".
std::string SystemErrorText(int Code);

// The errno number of the failure the calling thread's last system call reported.
int LastSystemError() noexcept;
