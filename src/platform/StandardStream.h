#pragma once

// What a command-line program needs to know about its standard streams beyond the C++ library:
// whether one is a terminal (for progress that only a person watches) and how to pass bytes
// through one unchanged. Streams are numbered as ever: 0 input, 1 output, 2 error.

// Whether the stream is a terminal (a console on Windows).
bool IsTerminal(int StandardStream) noexcept;

// Makes the C library pass the stream's bytes unchanged: on Windows a text-mode stream turns
// "\n" into "\r\n" and stops at a 0x1A byte. Nothing to do on POSIX.
void SetBinaryMode(int StandardStream) noexcept;
