/*
 * Converts Moment to local time, leaving localtime_s's error code in errno on failure.
 */
#include "platform/LocalTime.h"

#include <cerrno>

bool ToLocalTime(std::time_t Moment, std::tm& Local) noexcept {
    const errno_t Code = localtime_s(&Local, &Moment);
    if (Code != 0)
        errno = Code;
    return Code == 0;
}
