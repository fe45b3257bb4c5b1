#pragma once

// A scripted library's script as text, so that a test can hand the same script to a scripted
// library in its own process and to one loaded in the device host, and the call log as text, so
// that the two can be compared line by line.
//
// One directive per line; numbers in C's notation (0x for hexadecimal), values of time stamps
// and volts as strtod reads them ("nan", "inf", "-0", "1e300"):
//   mask N                           GetDevices' answer
//   device INDEX PRODUCT STATUS REPORTED NAME
//                                    a device; REPORTED is the name length reported back, or "-"
//                                    for the name's own; NAME is the rest of the line, spaces and
//                                    all
//   close-status N / clear-status N / set-config-status N / ring-start-status N / end-status N
//   end-io-status N                  written to *IOStatus by ADC_BulkContinuousEnd
//   read STATUS REPORTED [VOLTS0 VOLTS1 TICKS]...
//                                    one ADC_ReadData answer; REPORTED as for device
//   every-read STATUS REPORTED [VOLTS0 VOLTS1 TICKS]...
//                                    the answer to every read once the reads above are used
//   crash FUNCTION [SPARED] / hang FUNCTION [SPARED]
//                                    the call that crashes the process, or never returns; the
//                                    first SPARED calls to FUNCTION (none without it) are
//                                    answered as usual

#include "device/ScriptedLibrary.h"

#include <string>

// Adds Text's directives to Library; raises std::invalid_argument naming a line it cannot read.
void LoadScript(TScriptedLibrary& Library, const std::string& Text);

// One call as a line: the function, its arguments ("null" for a null pointer), and where the
// function has them the configuration block, the time-out (all 17 digits) and whether the
// extras were null: "ADC_ReadData 0 42 config 1 2 timeout 0.014999999999999999".
std::string DescribeCall(const TScriptedCall& Call);
