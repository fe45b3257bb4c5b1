#pragma once

// A C runtime descriptor that a test hands to the code as its standard output or error and reads
// back whole: a memory file on POSIX, a binary-mode temporary file on Windows.

#include <string>

class TCapturedOutput {
  public:
    TCapturedOutput();
    ~TCapturedOutput();
    TCapturedOutput(const TCapturedOutput&) = delete;
    TCapturedOutput& operator=(const TCapturedOutput&) = delete;

    int Descriptor() const noexcept { return FDescriptor; }
    // Everything written so far.
    std::string Contents() const;

  private:
    int FDescriptor = -1;
    std::string FPath; // Windows: the temporary file's name
};
