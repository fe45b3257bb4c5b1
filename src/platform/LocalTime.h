#pragma once

// The machine's local time, as each system converts a moment to it.

#include <ctime>

// Converts Moment to local time; false (and the reason in LastSystemError()) when it cannot.
bool ToLocalTime(std::time_t Moment, std::tm& Local) noexcept;
