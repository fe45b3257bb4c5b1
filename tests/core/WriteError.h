#pragma once

#include "core/Exceptions.h"
#include "core/LogStream.h"

#include <gtest/gtest.h>
#include <string>

// Raises the EWriteError that WriteString is expected to raise and returns its errno.
inline int WriteError(TLogStream& Stream, const std::string& Text) {
    try {
        Stream.WriteString(Text);
    } catch (const EWriteError& E) {
        EXPECT_EQ(E.Message(), "Stream write error");
        return E.SystemError();
    }
    ADD_FAILURE() << "no EWriteError";
    return 0;
}
