#pragma once

// Small pieces of the recorder's messages that several of its parts say alike.

#include "core/Exceptions.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <string>

// The error's text with the system's reason, e.g. "Cannot create file x.csv: Permission denied".
inline std::string Describe(const Exception& Error) {
    if (Error.SystemError() == 0)
        return Error.Message();
    return Error.Message() + ": " + SystemErrorText(Error.SystemError());
}

// "1 row", "2500 rows".
inline std::string Rows(uint64_t Count) {
    return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}
