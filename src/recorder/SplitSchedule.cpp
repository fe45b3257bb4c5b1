#include "recorder/SplitSchedule.h"

namespace {

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar.
long long DaysFromCivil(long long Year, unsigned Month, unsigned Day) {
    Year -= Month <= 2;
    const long long Era = (Year >= 0 ? Year : Year - 399) / 400;
    const unsigned YearOfEra = static_cast<unsigned>(Year - Era * 400);
    const unsigned DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const unsigned DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + static_cast<long long>(DayOfEra) - 719468;
}

// A whole number of periods at or below Value, also for negative values.
long long FloorDivide(long long Value, long long Divisor) {
    const long long Quotient = Value / Divisor;
    return (Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? Quotient - 1 : Quotient;
}

} // namespace

long long LocalCalendarSeconds(const std::tm& Local) {
    const long long Days =
        DaysFromCivil(Local.tm_year + 1900LL, unsigned(Local.tm_mon + 1), unsigned(Local.tm_mday));
    return Days * 86400 + Local.tm_hour * 3600LL + Local.tm_min * 60LL + Local.tm_sec;
}

void TSplitSchedule::Plan(TTimePoint Now, const std::tm& Local) {
    using namespace std::chrono;
    // The local clock's reading in nanoseconds: its seconds from Local, the fraction from Now.
    const auto Fraction = Now.time_since_epoch() - floor<seconds>(Now.time_since_epoch());
    const long long Reading = LocalCalendarSeconds(Local) * 1'000'000'000LL +
                              duration_cast<nanoseconds>(Fraction).count();
    const long long Period = FPeriod.count();
    const long long Start = FloorDivide(Reading, Period) * Period;
    FPeriodStart = Now - duration_cast<system_clock::duration>(nanoseconds(Reading - Start));
    // Rounded up where the system clock is coarser, so a part never starts before its time.
    FBoundary = Now + ceil<system_clock::duration>(nanoseconds(Start + Period - Reading));
}
