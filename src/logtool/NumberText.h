#pragma once

// Numbers as questrovia-log prints them: always with a point, whatever the locale, so that
// scripts read them everywhere.

#include <cstdint>
#include <string>

// Up to Digits significant digits, shortest form: "0.4971", "1.5e+20", "nan", "inf".
std::string Number(double Value, int Digits = 10);
// µs as seconds, to the µs, trailing zeros dropped: "59.999 s", "0 s", "-0.5 s".
std::string Seconds(int64_t Microseconds);
// A time stamp as the file prints it: "@1484000".
std::string Stamp(uint32_t TimeStamp);
