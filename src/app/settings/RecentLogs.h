#pragma once

// The log viewer's recent files, per user: the paths of the last logs opened, newest first, as
// the value "RecentLogs" of the chart's settings file (see SettingsFiles.h). Nothing here reports
// a failure: a list that cannot be read is empty, one that cannot be written stays as it was.

#include <QString>
#include <QStringList>

class TRecentLogs {
  public:
    // How many the list keeps.
    static constexpr int Count = 8;

    // Newest first, at most Count, no empty entries.
    QStringList Paths() const;
    // Puts Path first in the list (once), dropping the oldest beyond Count.
    void Note(const QString& Path);
};
