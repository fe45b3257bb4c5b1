#pragma once

// Errors of the operating system, as the rest of the program sees them: errno numbers on both
// sides (the Windows side translates its own codes), so that a caller can tell "the name exists"
// or "the reader has gone" the same way everywhere, and a text for each in the user's words.

#include <string>

// An open that would empty a file that another writer of this program holds open: "another run
// is writing it". Beyond every errno number, so no system failure is ever mistaken for it.
inline constexpr int EWrittenByAnotherRun = 0x10001;

// The program's own words for its codes beyond errno's range; null for any other code.
inline const char* ProgramErrorText(int Code) noexcept {
    return Code == EWrittenByAnotherRun ? "another run is writing it" : nullptr;
}

// The system's description of Code, an errno number ("No space left on device"), or the
// program's own words for its codes.
std::string SystemErrorText(int Code);

// The errno number of the failure the calling thread's last system call reported.
int LastSystemError() noexcept;
