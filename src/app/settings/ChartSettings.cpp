/*
 * Reads and writes the chart's three per-user choices. Loading accepts only the forms the program
 * itself writes; an unusable value keeps its default and clears Usable. Storing always writes all
 * three.
 */
#include "app/settings/ChartSettings.h"

#include "app/settings/SettingsFiles.h"
#include "chartmodel/ChartSpans.h"

#include <algorithm>
#include <optional>

namespace {

const char* const ShownKey = "Shown";
const char* const SpanKey = "Span";
const char* const FitKey = "Fit";

// Only what the program writes counts: a boolean, or its text "true" / "false".
std::optional<bool> ParseBool(const QVariant& Value) {
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool();
    // The text must match exactly, so True or 1 counts as unusable.
    if (Value.typeId() == QMetaType::QString) {
        if (Value.toString() == QLatin1String("true"))
            return true;
        if (Value.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<int> ParseSpan(const QVariant& Value) {
    bool Ok = false;
    const int Seconds = Value.toString().toInt(&Ok);
    // Only values listed in ChartSpans are taken, so 30 leaves the default.
    if (!Ok ||
        std::find(std::begin(ChartSpans), std::end(ChartSpans), Seconds) == std::end(ChartSpans))
        return std::nullopt;
    return Seconds;
}

} // namespace

TChartSettingsRead LoadChartSettings() {
    const QSettings Settings = OpenChartSettingsFile();
    TChartSettingsRead Read;
    Read.Usable = Settings.status() == QSettings::NoError;
    const auto Take = [&](const char* Key, auto Parse, auto& Into) {
        // A missing key keeps the default and leaves Usable alone. A present but unparsable one
        // also keeps the default, but clears Usable.
        if (!Settings.contains(QLatin1String(Key)))
            return;
        if (const auto Value = Parse(Settings.value(QLatin1String(Key))))
            Into = *Value;
        else
            Read.Usable = false;
    };
    Take(ShownKey, ParseBool, Read.Settings.Shown);
    Take(SpanKey, ParseSpan, Read.Settings.SpanSeconds);
    Take(FitKey, ParseBool, Read.Settings.Fit);
    return Read;
}

bool StoreChartSettings(const TChartSettings& Values) {
    QSettings Settings = OpenChartSettingsFile();
    Settings.setValue(QLatin1String(ShownKey), Values.Shown);
    Settings.setValue(QLatin1String(SpanKey), Values.SpanSeconds);
    Settings.setValue(QLatin1String(FitKey), Values.Fit);
    // sync writes now, so the status reflects this write.
    Settings.sync();
    return Settings.status() == QSettings::NoError;
}

QString ChartSettingsPath() {
    return OpenChartSettingsFile().fileName();
}
