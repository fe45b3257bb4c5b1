#pragma once

// The process's standard output and standard error as a terminal program uses them: whether one
// is a terminal, how wide that is, and writing the program's UTF-8 text to it whole. A Windows
// console gets the text as UTF-16, so that "µs" and "±" show as such whatever its code page;
// files and pipes get the bytes as they are, except that on Windows a descriptor in the C
// runtime's text mode (the standard ones, unless SetBinaryMode) ends each line with "\r\n".

#include <string_view>

// Descriptor numbers, as the C runtime has them on both systems.
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

bool IsTerminal(int Descriptor) noexcept;
// Its width in characters, or 0 when that cannot be told.
int TerminalColumns(int Descriptor) noexcept;
// Makes the C library pass the stream's bytes unchanged (0 input, 1 output, 2 error): on
// Windows a text-mode stream turns "\n" into "\r\n" and stops at a 0x1A byte. Nothing to do on
// POSIX.
void SetBinaryMode(int Descriptor) noexcept;
// A window program (Windows' GUI subsystem) starts without a console: this lets what it prints
// (--help, --version, a usage error) reach the console of the program that started it, when there
// is one, while standard handles that were passed on (a redirection, a pipe) are kept. Nothing to
// do on POSIX, where a program's output always goes where its parent's does.
void UseParentConsole() noexcept;
// Writes every byte unless the descriptor refuses (a closed terminal, say), which is ignored.
void WriteAll(int Descriptor, std::string_view Bytes) noexcept;
