#pragma once

// Device names arrive as Windows-1252 bytes. Qt without ICU has no converter for that code page,
// so the window decodes it itself.

#include <QString>
#include <string_view>

QString DecodeWindows1252(std::string_view Bytes);
