/*
 * Holds captured output in a temporary file on disk. The constructor has GetTempFileNameA create a
 * unique file and opens it for reading and writing, and the destructor closes and deletes it.
 * Contents reads the whole file back by name through a separate stream.
 */
#include "support/CapturedOutput.h"

#include <fcntl.h>
#include <fstream>
#include <io.h>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <windows.h>

TCapturedOutput::TCapturedOutput() {
    char Folder[MAX_PATH + 1], Name[MAX_PATH + 1];
    // With a zero unique value, GetTempFileNameA creates the file itself, so it already exists
    // when _open runs.
    if (!GetTempPathA(sizeof Folder, Folder) || !GetTempFileNameA(Folder, "qst", 0, Name))
        throw std::runtime_error("no temporary file for a captured output");
    FPath = Name;
    // Binary: the bytes arrive as written, no "\n" made "\r\n".
    FDescriptor = _open(Name, _O_RDWR | _O_BINARY | _O_TRUNC | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (FDescriptor < 0)
        throw std::runtime_error("cannot open " + FPath);
}

TCapturedOutput::~TCapturedOutput() {
    _close(FDescriptor);
    // The descriptor is closed first, because the file cannot be deleted while it is still open.
    DeleteFileA(FPath.c_str());
}

std::string TCapturedOutput::Contents() const {
    std::ifstream In(FPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}
