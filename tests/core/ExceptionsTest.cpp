#include "Exceptions.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

TErrorInfo Describe(void (*Raise)()) {
    try {
        Raise();
    } catch (...) {
        return DescribeCurrentException();
    }
    return {"none", "none"};
}

TEST(DescribeCurrentException, NamesEachClassAndKeepsItsMessage) {
    struct Case {
        void (*Raise)();
        const char* ClassName;
        const char* Message;
    };
    const Case Cases[] = {
        {[] { throw EFCreateError("Cannot create file x"); }, "EFCreateError", "Cannot create file x"},
        {[] { throw EWriteError("Stream write error"); }, "EWriteError", "Stream write error"},
        {[] { throw EInvalidOp("Invalid floating point operation"); }, "EInvalidOp",
         "Invalid floating point operation"},
        {[] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory"},
        {[] { throw std::runtime_error("disk on fire"); }, "Exception", "disk on fire"},
        {[] { throw 42; }, "Exception", "Unknown error"},
    };
    for (const Case& C : Cases) {
        const TErrorInfo Info = Describe(C.Raise);
        EXPECT_EQ(Info.ClassName, C.ClassName);
        EXPECT_EQ(Info.Message, C.Message);
    }
}

TEST(Exception, DerivedClassesAreCaughtAsTheirBases) {
    try {
        throw EFOpenError("Cannot open file y");
    } catch (const EStreamError& E) {
        EXPECT_STREQ(E.ClassName(), "EFOpenError");
        EXPECT_STREQ(E.what(), "Cannot open file y");
    }
}

} // namespace
