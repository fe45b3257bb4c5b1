#pragma once
// The one local moment the naming tests start their runs at, so that the names they expect can
// be written out: 1 May 2024, 09:05:03.
#include <ctime>

inline std::tm FixedTime() {
    std::tm Time{};
    Time.tm_year = 2024 - 1900;
    Time.tm_mon = 4;
    Time.tm_mday = 1;
    Time.tm_hour = 9;
    Time.tm_min = 5;
    Time.tm_sec = 3;
    return Time;
}
