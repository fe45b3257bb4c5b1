/*
 * Keeps the log viewer's recent-file list in the chart settings file; each call reads the stored
 * list anew, and Note writes back a trimmed list with the new path first.
 */
#include "app/settings/RecentLogs.h"

#include "app/settings/SettingsFiles.h"

namespace {

const char* const RecentKey = "RecentLogs";

} // namespace

QStringList TRecentLogs::Paths() const {
    QStringList List = OpenChartSettingsFile().value(QLatin1String(RecentKey)).toStringList();
    List.removeAll(QString());
    return List.mid(0, Count);
}

void TRecentLogs::Note(const QString& Path) {
    QStringList List = Paths();
    // Removing the path before prepending keeps each path once, so reopening a log moves it to the
    // front.
    List.removeAll(Path);
    List.prepend(Path);
    QSettings Settings = OpenChartSettingsFile();
    Settings.setValue(QLatin1String(RecentKey), List.mid(0, Count));
}
