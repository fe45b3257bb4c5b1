/*
 * Uses the reentrant localtime_r, so concurrent callers share no static buffer.
 */
#include "platform/LocalTime.h"

bool ToLocalTime(std::time_t Moment, std::tm& Local) noexcept {
    return localtime_r(&Moment, &Local) != nullptr;
}
