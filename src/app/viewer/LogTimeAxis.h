#pragma once

// The log viewer's time axis: seconds from the first row, or the wall-clock time when the log's
// name tells when its first row was written ("Log YYYYMMDD_HHMMSS.csv", "Log ..._2.csv": the
// names the window gives its time-stamped logs). Times are the reader's unwrapped µs.

#include "logfile/TimeLine.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The local time in a time-stamped log's name; none for any other name.
std::optional<QDateTime> StartFromLogName(const QString& FileName);

struct TTimeTick {
    int64_t Time = 0; // µs, the reader's time
    QString Label;
};

class TLogTimeAxis {
  public:
    // Origin: the first row's time; Start: its wall-clock time, when known.
    void SetOrigin(int64_t Origin, std::optional<QDateTime> Start);
    void SetWallClock(bool WallClock) { FWallClock = WallClock && FStart.has_value(); }
    bool WallClock() const { return FWallClock; }
    bool CanShowWallClock() const { return FStart.has_value(); }
    int64_t Origin() const { return FOrigin; }
    // The log's time line segments, for the time stamp at a time (TimeLine.h).
    void SetSegments(std::vector<TTimeSegment> Segments) { FSegments = std::move(Segments); }

    // The grid of [From, To) with at most MaxTicks ticks on nice steps, labelled with Separator
    // as the decimal symbol. A wall-clock label carries the date at the first tick and wherever
    // the date changes, when the span crosses midnight.
    std::vector<TTimeTick> Ticks(int64_t From, int64_t To, int MaxTicks, char Separator) const;
    // The widest a label of a span of [From, To) can be, for spacing the ticks.
    QString WidestLabel(int64_t From, int64_t To, char Separator) const;
    // A time as the status bar shows it: seconds from the first row to the µs, or the wall-clock
    // time to the µs, with the device's µs time stamp that the file shows there.
    QString PointerText(int64_t Time, char Separator) const;
    // Seconds of a span, with Separator.
    static QString Seconds(double Seconds, char Separator, int Decimals = 6);

  private:
    QDateTime WallAt(int64_t Time) const;
    int64_t FOrigin = 0;
    std::optional<QDateTime> FStart;
    bool FWallClock = false;
    std::vector<TTimeSegment> FSegments;
};
