#pragma once

// Where the window keeps what it remembers for each user: QSettings in its native format under the
// organisation "ZORVA", one application name for each file. The range choices have a file of
// their own ("Brenim"); the chart's choices and the viewer's recent logs share another
// ("Questrovia-chart"), which never touches the range choices. How the device library is loaded
// has a third ("Questrovia-device"), which the window only reads.

#include <QSettings>

inline QSettings OpenRangeSettingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "ZORVA", "Brenim");
}

inline QSettings OpenChartSettingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "ZORVA", "Questrovia-chart");
}

inline QSettings OpenDeviceSettingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "ZORVA", "Questrovia-device");
}
