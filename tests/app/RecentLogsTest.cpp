// The viewer's recent logs: newest first, each once, at most TRecentLogs::Count, kept as
// "RecentLogs" in the chart's settings file beside the chart's own choices.

#include "app/settings/RecentLogs.h"

#include "app/TestSettings.h"
#include "app/settings/ChartSettings.h"
#include "app/settings/SettingsFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(RecentLogs, NewestFirstEachOnceAndNoMoreThanTheCount) {
    const TTestSettings Settings;
    TRecentLogs Recent;
    EXPECT_TRUE(Recent.Paths().isEmpty());
    QStringList Expected;
    for (int I = 0; I < TRecentLogs::Count + 2; ++I) {
        const QString Path = QStringLiteral("/logs/%1.csv").arg(I);
        Recent.Note(Path);
        Expected.prepend(Path);
    }
    EXPECT_EQ(Recent.Paths(), Expected.mid(0, TRecentLogs::Count));
    // One opened again comes first, and is not listed twice.
    Recent.Note(QStringLiteral("/logs/5.csv"));
    EXPECT_EQ(Recent.Paths().value(0), QStringLiteral("/logs/5.csv"));
    EXPECT_EQ(Recent.Paths().count(QStringLiteral("/logs/5.csv")), 1);
    EXPECT_EQ(Recent.Paths().size(), TRecentLogs::Count);
}

TEST(RecentLogs, ShareTheChartsFileAndLeaveItsChoicesAlone) {
    const TTestSettings Settings;
    ASSERT_TRUE(StoreChartSettings({false, 60, true}));
    TRecentLogs().Note(QStringLiteral("/logs/a.csv"));
    EXPECT_EQ(OpenChartSettingsFile().value(QStringLiteral("RecentLogs")).toStringList(),
              QStringList{QStringLiteral("/logs/a.csv")});
    EXPECT_EQ(LoadChartSettings().Settings, (TChartSettings{false, 60, true}));
    EXPECT_TRUE(LoadChartSettings().Usable);
    // Empty entries written by hand are left out.
    OpenChartSettingsFile().setValue(QStringLiteral("RecentLogs"),
                                     QStringList{QString(), QStringLiteral("/logs/b.csv")});
    EXPECT_EQ(TRecentLogs().Paths(), QStringList{QStringLiteral("/logs/b.csv")});
}

} // namespace
