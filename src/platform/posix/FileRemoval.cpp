/*
 * Unlinks a name, answering 0 or the failure's errno.
 */
#include "platform/FileRemoval.h"

#include <cerrno>
#include <unistd.h>

int RemoveFile(const std::string& Name) noexcept {
    return unlink(Name.c_str()) == 0 ? 0 : errno;
}
