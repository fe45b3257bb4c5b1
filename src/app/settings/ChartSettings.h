#pragma once

// The chart's own choices, per user, in a file of their own: QSettings in its native format under
// organisation "ZORVA", application "Questrovia-chart" (on Linux
// $XDG_CONFIG_HOME/ZORVA/Questrovia-chart.conf). The range settings (Brenim) are never touched by
// the chart. Values: "Shown" (true or false), "Span" (seconds: 1, 10, 60 or 600), "Fit" (true or
// false). The same file holds the log viewer's recent logs (TRecentLogs).

#include <QString>

struct TChartSettings {
    bool Shown = true;
    int SpanSeconds = 10;
    bool Fit = false;

    bool operator==(const TChartSettings&) const = default;
};

struct TChartSettingsRead {
    TChartSettings Settings;
    // Whether the file could be read and every value in it was usable; the values that were not
    // keep their defaults.
    bool Usable = true;
};

// Reads the settings without creating or writing anything.
TChartSettingsRead LoadChartSettings();
// Writes all three; false when the file could not be written.
bool StoreChartSettings(const TChartSettings& Settings);
// Where they live, for messages.
QString ChartSettingsPath();
