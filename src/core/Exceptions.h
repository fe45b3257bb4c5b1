#pragma once

// The error classes of the program. Every error that the user gets to see is one of these: its
// message is the text of the error box and its class name is what the log writer's box shows as
// title, so each class answers ClassName() with its own name. An error that a system call reported
// also carries that call's errno, so a caller can say why as well as what; the message stays the
// one the user knows.

#include <exception>
#include <string>

class Exception : public std::exception {
  public:
    explicit Exception(std::string Message, int SystemError = 0)
        : FMessage(std::move(Message)), FSystemError(SystemError) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    // The errno behind the error, 0 when no system call failed.
    int SystemError() const noexcept { return FSystemError; }
    virtual const char* ClassName() const noexcept { return "Exception"; }

  private:
    std::string FMessage;
    int FSystemError = 0;
};

#define QUESTROVIA_EXCEPTION_CLASS(Name, Base)                                                     \
    class Name : public Base {                                                                     \
      public:                                                                                      \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
    }

QUESTROVIA_EXCEPTION_CLASS(EStreamError, Exception);
QUESTROVIA_EXCEPTION_CLASS(EFCreateError, EStreamError);
QUESTROVIA_EXCEPTION_CLASS(EFOpenError, EStreamError);
QUESTROVIA_EXCEPTION_CLASS(EWriteError, EStreamError);
QUESTROVIA_EXCEPTION_CLASS(EWin32Error, Exception);
QUESTROVIA_EXCEPTION_CLASS(EOutOfMemory, Exception);
QUESTROVIA_EXCEPTION_CLASS(EMathError, Exception);
QUESTROVIA_EXCEPTION_CLASS(EInvalidOp, EMathError);
// Reading a log back: the file cannot be read, or is no log of this program.
QUESTROVIA_EXCEPTION_CLASS(ELogReadError, Exception);
QUESTROVIA_EXCEPTION_CLASS(ELogFormatError, Exception);

#undef QUESTROVIA_EXCEPTION_CLASS

// What an error box needs to know about an error.
struct TErrorInfo {
    std::string ClassName;
    std::string Message;
    int SystemError = 0; // errno, 0 when none
};

// Describes the exception being handled; call it only inside a catch block. Errors of the standard
// library are given the names and texts the user knows from the program's own errors (running out
// of memory is "Out of memory" of EOutOfMemory whoever raised it), so a handler boundary can catch
// everything with one catch (...) and still report it properly.
TErrorInfo DescribeCurrentException() noexcept;
