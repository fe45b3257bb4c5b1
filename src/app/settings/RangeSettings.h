#pragma once

// The two range selections, stored per user: QSettings in its native format under organisation
// "ZORVA", application "Brenim" (on Linux $XDG_CONFIG_HOME/ZORVA/Brenim.conf, on Windows the
// registry key Software\ZORVA\Brenim of the current user). Values "AD0Range" and "AD1Range" are
// item indexes as signed 32-bit integers. Nothing here ever reports a failure: settings that
// cannot be read give no value, settings that cannot be written stay as they were.

#include <QVariant>
#include <cstdint>
#include <optional>

struct TRangeSettings {
    std::optional<int32_t> AD0Range;
    std::optional<int32_t> AD1Range;
};

// Reads both values without creating or writing anything.
TRangeSettings LoadRangeSettings();

// Replaces both values.
void StoreRangeSettings(int32_t AD0Range, int32_t AD1Range);

// A stored value counts only as a decimal integer that fits 32 bits, or as an integer that the
// native store typed as such (a registry DWORD); anything else is treated as missing.
std::optional<int32_t> ParseRangeSetting(const QVariant& Value);
