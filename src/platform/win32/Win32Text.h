#pragma once

// The program's 8-bit texts on their way to and from the wide-character Windows calls. File and
// library names are Windows-1252 bytes, as the window's and the recorder's texts are; messages
// the system gives back become UTF-8, as the program prints them.

#include <string>

std::wstring WideFrom1252(const std::string& Text);
std::string Windows1252FromWide(const std::wstring& Text);
std::string Utf8FromWide(const std::wstring& Text);
