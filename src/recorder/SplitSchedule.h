#pragma once

// When a log split by time starts its next part: at each multiple of the period on the local
// clock, counted from midnight, so a 1 h split starts a part on the hour and a 1 d split at
// midnight, however long the recording has run (a split timed from the start would drift with
// every late tick). A clock set back past the start of the current period (a time server's step,
// the end of summer time) plans the boundary anew instead of waiting for the old one; a clock set
// forward past several boundaries starts one part, not one for each.

#include <chrono>
#include <ctime>

class TSplitSchedule {
  public:
    using TTimePoint = std::chrono::system_clock::time_point;

    explicit TSplitSchedule(std::chrono::nanoseconds Period) : FPeriod(Period) {}

    // Plans the next boundary after Now, whose local time is Local.
    void Plan(TTimePoint Now, const std::tm& Local);
    // Whether Now has reached the planned boundary.
    bool Due(TTimePoint Now) const { return Now >= FBoundary; }
    // Whether the clock went back to before the current period began: time to plan anew.
    bool SetBack(TTimePoint Now) const { return Now < FPeriodStart; }
    TTimePoint Boundary() const { return FBoundary; }

  private:
    std::chrono::nanoseconds FPeriod;
    TTimePoint FPeriodStart;
    TTimePoint FBoundary;
};

// Seconds from 1 January 1970 to the moment that Local shows, as if the local clock were UTC:
// the local calendar's own count, with no time zone or summer time in it.
long long LocalCalendarSeconds(const std::tm& Local);
