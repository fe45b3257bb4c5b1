#pragma once

// The program's 8-bit texts on their way to and from the wide-character Windows calls. File and
// library names are Windows-1252 bytes, as the window's and the recorder's texts are; messages
// the system gives back become UTF-8, as the program prints them.

#include <string>

std::wstring WideFrom1252(const std::string& Text);
std::string Windows1252FromWide(const std::wstring& Text);
std::string Utf8FromWide(const std::wstring& Text);
// UTF-8 to UTF-16, for the names the log reader is given as typed; false for bytes that are not
// UTF-8 (an empty text is true, and empty).
bool WideFromUtf8(const std::string& Text, std::wstring& Wide);

// The path of a loaded module (null: the program itself) as Windows-1252 bytes, however long;
// empty when the system cannot tell.
std::string ModuleFileName(void* Module);
