#pragma once

// Device names and the number texts are Windows-1252 bytes; screens and terminals want UTF-8.
// Qt without ICU has no converter for that code page, and the command-line recorder has no Qt
// widgets at all, so the program decodes it itself.

#include <string>
#include <string_view>

// Every byte becomes one character: the five bytes the code page leaves unassigned map to the C1
// control of the same number, as the Windows converter does, so no byte is ever lost.
std::string Windows1252ToUtf8(std::string_view Bytes);
