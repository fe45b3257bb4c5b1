/*
 * Checks DescribeCurrentException, called inside a catch block, which maps the exception in flight
 * to a class name, a message and a system error code. It also checks that the exception classes
 * derive as expected. The program's own exceptions keep their names and codes, and std::bad_alloc
 * becomes EOutOfMemory. Other standard exceptions become "Exception" with what() as the message, a
 * system_error adding its code, and anything else gives "Unknown error".
 */
#include "core/Exceptions.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// Describe runs Raise and describes what it throws. The {"none", "none"} result, which no case
// expects, marks a Raise that threw nothing.
TErrorInfo Describe(void (*Raise)()) {
    try {
        Raise();
    } catch (...) {
        return DescribeCurrentException();
    }
    return {"none", "none"};
}

TEST(DescribeCurrentException, NamesEachClassAndKeepsItsMessageAndCause) {
    struct Case {
        void (*Raise)();
        const char* ClassName;
        const char* Message;
        int SystemError;
    };
    const Case Cases[] = {
        {[] { throw EFCreateError("Cannot create file x"); }, "EFCreateError",
         "Cannot create file x", 0},
        {[] { throw EWriteError("Stream write error", ENOSPC); }, "EWriteError",
         "Stream write error", ENOSPC},
        {[] { throw EInvalidOp("Invalid floating point operation"); }, "EInvalidOp",
         "Invalid floating point operation", 0},
        {[] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory", 0},
        {[] { throw std::runtime_error("disk on fire"); }, "Exception", "disk on fire", 0},
        {[] { throw std::system_error(EAGAIN, std::generic_category(), "no thread"); }, "Exception",
         "no thread: Resource temporarily unavailable", EAGAIN},
        {[] { throw 42; }, "Exception", "Unknown error", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.ClassName);
        const TErrorInfo Info = Describe(C.Raise);
        EXPECT_EQ(Info.ClassName, C.ClassName);
        EXPECT_EQ(Info.Message, C.Message);
        EXPECT_EQ(Info.SystemError, C.SystemError);
    }
}

// An EFOpenError caught through an EStreamError reference still reports its own class name, and a
// code of 0 when none was given.
TEST(Exception, DerivedClassesAreCaughtAsTheirBases) {
    try {
        throw EFOpenError("Cannot open file y");
    } catch (const EStreamError& E) {
        EXPECT_STREQ(E.ClassName(), "EFOpenError");
        EXPECT_STREQ(E.what(), "Cannot open file y");
        EXPECT_EQ(E.SystemError(), 0);
    }
}

} // namespace
