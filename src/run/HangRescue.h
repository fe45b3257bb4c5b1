#pragma once

// How a program ends when a device library call does not return after a stop was asked for
// (THangWatch's rescue), the same for the window and the recorder: the log is saved without any
// device call, one line says which call hung, since when and what became of the log, and the
// process ends with TExitStatus::LibraryHung.

#include "run/Acquisition.h"
#include "run/LibraryCalls.h"

#include <chrono>
#include <functional>
#include <string>

// How long the writer is given to write what it has and close the file before the rest is given
// up on.
inline constexpr std::chrono::seconds RescueLogLimit{5};

// On the watch's thread, with the program's thread held inside the library (THangWatch::TRescue):
// Saving, when given, is told first, while the log has yet to be closed; then every row read so
// far goes to the writer, which gets RescueLogLimit to close the file (TAcquisition::
// CloseLogWithoutDevice); then Tell gets the line (HungCallLine), and the process ends at once.
[[noreturn]] void RescueHungRun(TAcquisition& Acquisition, const TLibraryCalls::TInside& Hung,
                                const std::function<void()>& Saving,
                                const std::function<void(const std::string& Line)>& Tell);
