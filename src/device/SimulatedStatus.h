#pragma once

// The status values of the built-in simulated device. Each failure has its own value so that the
// number the window prints tells what went wrong.

#include <cstdint>

namespace SimulatedStatus {
constexpr uint32_t Success = 0;
// The index names no device: the simulator has only index 0.
constexpr uint32_t NoDevice = 1;
// A null pointer where a value is needed, a configuration block shorter than two bytes, a ring
// too small to hold one scan.
constexpr uint32_t InvalidArgument = 2;
// A range code other than 0 to 7.
constexpr uint32_t InvalidRange = 3;
// A read or an end with no acquisition running.
constexpr uint32_t NotRunning = 4;
// A start, or a change of the ranges, while an acquisition runs.
constexpr uint32_t AlreadyRunning = 5;
// The I/O status of an end after the reader fell so far behind that the ring dropped scans.
constexpr uint32_t IOOverrun = 6;
} // namespace SimulatedStatus
