/*
 * Reads and writes the two channels' range codes. Every stored form, whether integer, unsigned or
 * text, is taken only if it fits an int32 exactly; otherwise that channel reads as no value.
 */
#include "app/settings/RangeSettings.h"

#include "app/settings/SettingsFiles.h"

#include <charconv>
#include <limits>

namespace {

const char* const AD0Key = "AD0Range";
const char* const AD1Key = "AD1Range";

std::optional<int32_t> FromWide(long long Value) {
    if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(Value);
}

} // namespace

std::optional<int32_t> ParseRangeSetting(const QVariant& Value) {
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return FromWide(Value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong Unsigned = Value.toULongLong();
        // Unsigned values above the int32 maximum are refused instead of wrapped.
        if (Unsigned > static_cast<qulonglong>(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        return static_cast<int32_t>(Unsigned);
    }
    case QMetaType::QString: {
        // Only plain decimal: an optional minus and digits, nothing around them.
        const QByteArray Text = Value.toString().toLatin1();
        const char* Begin = Text.constData();
        const char* End = Begin + Text.size();
        // Empty text, or text starting with anything but a minus or a digit, is refused, for
        // example +5 or a leading blank.
        if (Begin == End || (*Begin != '-' && (*Begin < '0' || *Begin > '9')))
            return std::nullopt;
        int32_t Result = 0;
        const auto [Stop, Error] = std::from_chars(Begin, End, Result, 10);
        // Trailing text such as 12x stops before the end, and 2147483648 is out of range; both are
        // refused.
        if (Error != std::errc() || Stop != End)
            return std::nullopt;
        return Result;
    }
    // Other types, doubles and booleans included, are refused.
    default:
        return std::nullopt;
    }
}

TRangeSettings LoadRangeSettings() {
    const QSettings Settings = OpenRangeSettingsFile();
    // A missing key reads as an invalid QVariant, which the default case turns into no value.
    return {ParseRangeSetting(Settings.value(AD0Key)), ParseRangeSetting(Settings.value(AD1Key))};
}

void StoreRangeSettings(int32_t AD0Range, int32_t AD1Range) {
    QSettings Settings = OpenRangeSettingsFile();
    // Removing first drops a value of another type that a plain overwrite might keep in the
    // registry's type; whether either step succeeds is deliberately not looked at.
    Settings.remove(AD0Key);
    // Stored as int, so it reads back as an integer type that ParseRangeSetting accepts.
    Settings.setValue(AD0Key, static_cast<int>(AD0Range));
    Settings.remove(AD1Key);
    Settings.setValue(AD1Key, static_cast<int>(AD1Range));
    Settings.sync();
}
