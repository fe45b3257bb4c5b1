#pragma once

// A file name as messages show it: as it is when it is printable UTF-8, otherwise in double quotes
// with C escapes (\n, \t, \", \\, \xFF for a byte that is no UTF-8 or a control character), so a
// name with a line end or bytes of another encoding can neither break a report's lines nor garble
// a terminal.

#include <string>

std::string ShownName(const std::string& Name);
