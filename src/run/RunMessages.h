#pragma once

// Every line a run reports and the texts of the live reading, in UTF-8. The window appends the
// lines to its message list and the recorder prints them, so both say exactly the same.

#include "Acquisition.h"

#include <cstdint>
#include <string>
#include <vector>

std::string StartingLine();  // "Starting…"
std::string StartedLine();   // "Started."
std::string StoppingLine();  // "Stopping…"
// "Error n from ADC_SetConfig." or, for the ring start, "Error n from ADC_FullStartRing."
std::string StartFailureLine(const TStartResult& Started);

// What Stop reports once the acquisition has ended: the end status line ("Stopped.", the error
// line or the I/O-error line), then the count of failed reads when there were any.
std::vector<std::string> EndLines(const TStopResult& Stopped);
// "Logged to nµs.": the last line of every Stop.
std::string LoggedLine(uint32_t Timestamp);

// The three texts of the live reading: "Timestamp: 1500000µs", "ADC 0: 1.500V", "ADC 1: -0.250V".
std::string TimestampText(uint32_t Timestamp);
std::string VoltsText(int Channel, double Volts, char DecimalSeparator);
