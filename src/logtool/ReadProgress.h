#pragma once

// The line that shows how far a long read has come: drawn on standard error, in place, once a
// read has taken longer than a delay (a second: a quick read stays quiet), and wiped at the end.

#include "cli/ProgressLine.h"
#include "logfile/LogFile.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class TReadProgress {
  public:
    TReadProgress(std::string Name, bool Shown, std::chrono::milliseconds Delay,
                  std::function<void(std::string_view)> Err);
    // Wipes the line if one was drawn.
    ~TReadProgress();
    TReadProgress(const TReadProgress&) = delete;
    TReadProgress& operator=(const TReadProgress&) = delete;

    void Update(const TLoadProgress& Progress);

  private:
    std::string FName;
    bool FShown;
    std::chrono::milliseconds FDelay;
    TProgressLine FLine;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FDrawn;
};
