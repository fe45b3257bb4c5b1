#pragma once

// What is wrong with the publishing's settings, said before a recording starts.

#include "core/Exceptions.h"

class EPublishError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EPublishError"; }
};
