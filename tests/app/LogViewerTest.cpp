// The log viewer on real logs in a temporary folder: its pictures (a spike at full zoom-out, a
// gap, the wall-clock axis), the cursors' statistics against brute force, following a log that
// the program's own writer appends to, the reader's refusals shown in the window, and Export
// Span against the source's bytes.

#include "app/viewer/LogViewer.h"

#include "app/TestSettings.h"
#include "app/ViewerLogs.h"
#include "app/chart/ChartStyle.h"
#include "app/viewer/CursorMeasure.h"
#include "app/viewer/CursorTable.h"
#include "app/viewer/LogPlot.h"
#include "app/viewer/LogPlotRenderer.h"
#include "core/LogThread.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Runs the event loop until Done holds or Ms have passed; whether it holds.
template <class TDone> bool WaitFor(TDone&& Done, int Ms = 20'000) {
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < Ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QApplication::processEvents();
    return Done();
}

QByteArray ReadAll(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

class LogViewer : public testing::Test {
  protected:
    QString Write(const QString& Name, const TViewerLog& Log) {
        const QString Path = Dir.path() + QLatin1Char('/') + Name;
        EXPECT_TRUE(WriteViewerLog(QFile::encodeName(Path).toStdString(), Log));
        return Path;
    }
    QString WriteBytes(const QString& Name, const QByteArray& Bytes) {
        const QString Path = Dir.path() + QLatin1Char('/') + Name;
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
        return Path;
    }
    // A viewer of Path, its first load done (or its failure shown).
    TLogViewer& Open(const QString& Path) {
        Viewer = new TLogViewer(Path);
        Viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        Viewer->resize(1200, 640);
        Viewer->show();
        EXPECT_TRUE(WaitFor([this] { return !Viewer->Loading(); }));
        return *Viewer;
    }
    void TearDown() override { delete Viewer; }

    TTestSettings Settings;
    QTemporaryDir Dir;
    TLogViewer* Viewer = nullptr;
};

// Rows in [From, To] of Image's column X drawn in Color.
int ColorRows(const QImage& Image, int X, int From, int To, QColor Color) {
    int Count = 0;
    for (int Y = std::max(0, From); Y <= std::min(To, Image.height() - 1); ++Y)
        Count += Image.pixel(X, Y) == Color.rgb() ? 1 : 0;
    return Count;
}

} // namespace

TEST_F(LogViewer, ASingleScanSpikeShowsAtFullZoomOutAndAGapStaysEmpty) {
    TViewerLog Spec;
    Spec.Rows = 1'000'000;
    Spec.SpikeRow = 654'321;
    Spec.GapRow = 300'000;
    Spec.GapScans = 50'000; // 50 s without scans
    const QString Path = Write(QStringLiteral("spike.csv"), Spec);
    TLogFile Log(QFile::encodeName(Path).toStdString());
    Log.Load();

    struct TZoom {
        const char* Name;
        int64_t From, To; // µs from the first row; 0, 0: the whole file
        bool Raw;
    };
    const int64_t GapFrom = static_cast<int64_t>(Spec.GapRow - 1) * Spec.Step;
    const int64_t GapTo = static_cast<int64_t>(Spec.GapRow + Spec.GapScans) * Spec.Step;
    for (const TZoom& Zoom :
         {TZoom{"whole file", 0, 0, false},
          TZoom{"20 s either side of the gap", GapFrom - 20'000'000, GapTo + 20'000'000, false},
          TZoom{"0.3 s either side of the gap", GapFrom - 300'000, GapTo + 300'000, true},
          TZoom{"single scans at the gap's ends", GapFrom - 200, GapFrom + 1'000, true}}) {
        SCOPED_TRACE(Zoom.Name);
        TLogPlotRenderer Renderer;
        Renderer.SetSize(QSize(1600, 800), 1);
        TPlotState State;
        const TLogSummary Summary = Log.Summary();
        State.From = Zoom.To == 0 ? Summary.FirstTime : Summary.FirstTime + Zoom.From;
        State.To = Zoom.To == 0 ? Summary.LastTime + 1 : Summary.FirstTime + Zoom.To;
        const QImage Image = Renderer.Picture(Log, State);
        EXPECT_EQ(Renderer.DrewRawPoints(), Zoom.Raw);
        const QRect Plot = Renderer.PlotRect();
        const QColor Color = ChartStyle::ChannelColors[0];

        // The spike reaches its height in its own column, and nothing else comes near it.
        const int64_t SpikeTime = int64_t{ViewerTime(Spec, Spec.SpikeRow)};
        if (SpikeTime >= State.From && SpikeTime < State.To) {
            const int SpikeX = static_cast<int>(std::floor(Renderer.XOfTime(SpikeTime)));
            const int SpikeY = static_cast<int>(std::lround(Renderer.YOfVolts(Spec.SpikeVolts)));
            int Hits = 0;
            for (int X = SpikeX - 1; X <= SpikeX + 1; ++X)
                Hits += ColorRows(Image, X, SpikeY - 1, SpikeY + 1, Color);
            EXPECT_GT(Hits, 0) << "no spike at x " << SpikeX;
            const int Level = static_cast<int>(std::lround(Renderer.YOfVolts(4.0)));
            for (int X = Plot.left(); X <= Plot.right(); ++X) {
                if (std::abs(X - SpikeX) > 1) {
                    ASSERT_EQ(ColorRows(Image, X, Plot.top(), Level, Color), 0) << "at x " << X;
                }
            }
        }
        // No channel's colour between the scans either side of the gap.
        const int GapLeft = static_cast<int>(std::ceil(Renderer.XOfTime(GapFrom))) + 2;
        const int GapRight = static_cast<int>(std::floor(Renderer.XOfTime(GapTo))) - 2;
        ASSERT_LT(GapLeft, GapRight);
        for (int X = std::max(GapLeft, Plot.left()); X <= std::min(GapRight, Plot.right()); ++X) {
            for (int Channel = 0; Channel < 2; ++Channel) {
                ASSERT_EQ(ColorRows(Image, X, Plot.top(), Plot.bottom(),
                                    ChartStyle::ChannelColors[Channel]),
                          0)
                    << "channel " << Channel << " drawn in the gap at x " << X;
            }
        }
        // And the traces are there on both sides of it.
        if (GapLeft - 4 >= Plot.left()) {
            EXPECT_GT(ColorRows(Image, GapLeft - 4, Plot.top(), Plot.bottom(), Color), 0);
        }
    }
}

TEST_F(LogViewer, DrawsWhileItLoadsAndCancelKeepsWhatWasRead) {
    TViewerLog Spec;
    Spec.Rows = 3'000'000; // 130 MB: long enough to be caught loading
    const QString Path = Write(QStringLiteral("big.csv"), Spec);
    Viewer = new TLogViewer(Path);
    Viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    Viewer->show();
    // The first pieces are drawn before the rest is read.
    ASSERT_TRUE(WaitFor([this] { return Viewer->LoadBar->value() > 0 || !Viewer->Loading(); }));
    ASSERT_TRUE(Viewer->Loading()) << "the whole file was read before the test could look";
    EXPECT_TRUE(Viewer->CancelButton->isVisible());
    EXPECT_GT(Viewer->Plot->FileTo() - Viewer->Plot->FileFrom(), 1);
    EXPECT_EQ(Viewer->Plot->State().To, Viewer->Plot->FileTo());
    Viewer->CancelButton->click();
    ASSERT_TRUE(WaitFor([this] { return !Viewer->Loading(); }));
    const uint64_t Rows = Viewer->Log()->Rows();
    EXPECT_GT(Rows, 0u);
    EXPECT_LT(Rows, Spec.Rows);
    EXPECT_TRUE(
        Viewer->statusBar()->currentMessage().startsWith(QStringLiteral("Loading cancelled")));
    EXPECT_FALSE(Viewer->CancelButton->isVisible());
    // What was read is there to look at, and stays as it was.
    EXPECT_EQ(Viewer->Plot->FileTo(), int64_t{ViewerTime(Spec, Rows - 1)} + 1);
    QTest::qWait(2 * static_cast<int>(TLogLoader::FollowPeriod.count()));
    EXPECT_EQ(Viewer->Log()->Rows(), Rows);
}

TEST_F(LogViewer, TheWallClockAxisComesFromATimeStampedName) {
    struct TName {
        const char* Name;
        bool Stamped;
    };
    for (const TName& Name :
         {TName{"Log 20261215_235950.csv", true}, TName{"Log 20261215_235950_2.csv", true},
          TName{"Log 20261315_235950.csv", false}, // no 13th month
          TName{"run.csv", false}}) {
        SCOPED_TRACE(Name.Name);
        const auto Start = StartFromLogName(QString::fromLatin1(Name.Name));
        ASSERT_EQ(Start.has_value(), Name.Stamped);
        if (Start) {
            EXPECT_EQ(*Start, QDateTime(QDate(2026, 12, 15), QTime(23, 59, 50), Qt::LocalTime));
        }
    }

    // 20 s from 23:59:50: the axis crosses midnight, so the labels carry the date where it changes.
    TViewerLog Spec;
    Spec.Rows = 20'000;
    TLogViewer& Shown = Open(Write(QStringLiteral("Log 20261215_235950.csv"), Spec));
    ASSERT_TRUE(Shown.WallClockAction->isEnabled());
    Shown.WallClockAction->setChecked(true);
    const TLogTimeAxis& Axis = Shown.Plot->Renderer().TimeAxis();
    const std::vector<TTimeTick> Ticks =
        Axis.Ticks(Shown.Plot->FileFrom(), Shown.Plot->FileTo(), 8, '.');
    ASSERT_GE(Ticks.size(), 3u);
    EXPECT_EQ(Ticks.front().Label, QStringLiteral("2026-12-15 23:59:50"));
    bool Midnight = false;
    for (const TTimeTick& Tick : Ticks)
        Midnight = Midnight || Tick.Label == QStringLiteral("2026-12-16 00:00:00");
    EXPECT_TRUE(Midnight);
    EXPECT_EQ(Ticks.back().Label.size(), 8) << Ticks.back().Label.toStdString(); // "00:00:0x"
    // The pointer's place: wall-clock time to the µs and the device's time stamp.
    EXPECT_EQ(Axis.PointerText(Shown.Plot->FileFrom() + 10'000'500, ','),
              QStringLiteral("2026-12-16 00:00:00,000500, @10000500 µs"));

    // The plot draws those labels: the picture differs from the one in seconds.
    const QImage Wall = Shown.Plot->Picture(1);
    Shown.WallClockAction->setChecked(false);
    EXPECT_NE(Shown.Plot->Picture(1), Wall);
    EXPECT_EQ(Axis.Ticks(Shown.Plot->FileFrom(), Shown.Plot->FileTo(), 8, '.').front().Label,
              QStringLiteral("0 s"));

    // A log without a time-stamped name has no wall clock to offer.
    TLogViewer Other(Write(QStringLiteral("run.csv"), Spec));
    EXPECT_FALSE(Other.WallClockAction->isEnabled());
}

TEST_F(LogViewer, CursorStatisticsEqualBruteForce) {
    TViewerLog Spec;
    Spec.Rows = 300'000;
    Spec.SpikeRow = 123'457;
    Spec.GapRow = 200'000;
    Spec.GapScans = 777;
    TLogViewer& Shown = Open(Write(QStringLiteral("stats.csv"), Spec));
    const auto Log = Shown.Log();
    ASSERT_TRUE(Log);
    const std::vector<TPoint> All = Log->Points({0, Log->Rows()});
    const int64_t First = All.front().Time;
    struct TPair {
        int64_t A, B; // µs from the first row
    };
    for (const TPair& Pair :
         {TPair{0, 0}, TPair{1'500, 250'000'400}, TPair{123'456'700, 123'457'300},
          TPair{290'000'000, 150'000'000},   // the wrong way round
          TPair{199'999'000, 201'000'000},   // across the gap
          TPair{-5'000, 400'000'000'000}}) { // beyond both ends
        SCOPED_TRACE(std::to_string(Pair.A) + " to " + std::to_string(Pair.B));
        const TCursorMeasure Measure = MeasureCursors(*Log, First + Pair.A, First + Pair.B);
        // The scans the cursors show, and every row from the one to the other.
        ASSERT_TRUE(Measure.At[0] && Measure.At[1]);
        const int64_t From = std::min(Measure.At[0]->Time, Measure.At[1]->Time),
                      To = std::max(Measure.At[0]->Time, Measure.At[1]->Time);
        for (int Channel = 0; Channel < 2; ++Channel) {
            double Min = INFINITY, Max = -INFINITY, Sum = 0, SumSq = 0;
            uint64_t Count = 0;
            for (const TPoint& Point : All)
                if (Point.Time >= From && Point.Time <= To) {
                    const double V = Point.Volts[Channel];
                    Min = std::min(Min, V);
                    Max = std::max(Max, V);
                    Sum += V;
                    SumSq += V * V;
                    ++Count;
                }
            const TChannelStats& S = Measure.Between.Channels[Channel];
            ASSERT_EQ(S.Count, Count);
            if (Count == 0)
                continue;
            const double Mean = Sum / Count;
            EXPECT_EQ(S.Min, Min);
            EXPECT_EQ(S.Max, Max);
            EXPECT_EQ(S.PeakToPeak, Max - Min);
            EXPECT_NEAR(S.Mean, Mean, 1e-9);
            EXPECT_NEAR(S.Rms, std::sqrt(SumSq / Count), 1e-9);
            EXPECT_NEAR(S.Std, std::sqrt(std::max(0.0, SumSq / Count - Mean * Mean)), 1e-6);
        }
        // The scan at each cursor is the nearest one.
        for (int Index = 0; Index < 2; ++Index) {
            const int64_t At = First + (Index == 0 ? Pair.A : Pair.B);
            const TPoint* Best = &All.front();
            for (const TPoint& Point : All)
                if (std::llabs(Point.Time - At) < std::llabs(Best->Time - At))
                    Best = &Point;
            ASSERT_TRUE(Measure.At[Index]);
            EXPECT_EQ(Measure.At[Index]->Time, Best->Time);
            EXPECT_EQ(Measure.At[Index]->Volts[0], Best->Volts[0]);
        }
    }

    // The table shows them, and Ctrl+C copies it as tab-separated text: from the scan at 1 ms
    // (the nearer of the two, on a tie the earlier) to the one at 250 s, both included, less the
    // gap's scans.
    Shown.Plot->SetCursor(0, First + 1'500);
    Shown.Plot->SetCursor(1, First + 250'000'400);
    const QStringList Lines = Shown.Table->Text().split(QLatin1Char('\n'));
    ASSERT_GE(Lines.size(), 12);
    EXPECT_EQ(Lines[0], QStringLiteral("\tTime\tA/D 0\tA/D 1"));
    EXPECT_EQ(Lines[3],
              QStringLiteral("Δ\t249.999000 s\t") + Lines[3].section(QLatin1Char('\t'), 2));
    EXPECT_EQ(Lines[5], QStringLiteral("Count\t\t249223\t249223"));
    QApplication::clipboard()->clear();
    Shown.Table->setFocus();
    QTest::keyClick(Shown.Table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Shown.Table->Text());
}

// The table's count and mean against the rows between the two scans it names, for cursors placed
// by clicks between scans, on both time axes; Export Span writes those rows.
TEST_F(LogViewer, TheTableAndTheExportTakeBothScansTheCursorsShow) {
    TViewerLog Spec;
    Spec.Rows = 20'000;
    Spec.Step = 1'000;
    const QDateTime Start(QDate(2026, 12, 15), QTime(23, 59, 50), Qt::LocalTime);
    TLogViewer& Shown = Open(Write(QStringLiteral("Log 20261215_235950.csv"), Spec));
    const auto Log = Shown.Log();
    ASSERT_TRUE(Log);
    const std::vector<TPoint> All = Log->Points({0, Log->Rows()});
    const int64_t First = All.front().Time;
    TLogPlot& Plot = *Shown.Plot;
    // 0.3 s across the plot: a few pixels a scan, so a click falls between scans.
    Plot.SetView(First + 5'000'000, First + 5'300'000);
    Plot.repaint();
    const QRect Inside = Plot.Renderer().PlotRect();
    // A cell's time back in µs from the first row, as the table prints it on either axis.
    const auto TimeOf = [&](const QString& Cell, bool WallClock) -> int64_t {
        if (!WallClock)
            return std::llround(Cell.section(QLatin1Char(' '), 0, 0).toDouble() * 1e6);
        const QDateTime Wall =
            QDateTime::fromString(Cell.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return Start.msecsTo(Wall) * 1000 + Cell.mid(20, 6).toLongLong();
    };
    for (const bool WallClock : {false, true}) {
        Shown.WallClockAction->setChecked(WallClock);
        Plot.repaint();
        for (const double Left : {0.1, 0.237, 0.31}) {
            for (const double Right : {0.7, 0.813, 0.955}) {
                SCOPED_TRACE((WallClock ? "wall clock " : "seconds ") + std::to_string(Left) +
                             " to " + std::to_string(Right));
                const auto X = [&](double Share) {
                    return QPoint(Inside.left() + static_cast<int>(Share * Inside.width()),
                                  Inside.center().y());
                };
                QTest::mouseClick(&Plot, Qt::LeftButton, {}, X(Right));
                QTest::mouseClick(&Plot, Qt::LeftButton, Qt::ShiftModifier, X(Left));
                const QStringList Lines = Shown.Table->Text().split(QLatin1Char('\n'));
                ASSERT_GE(Lines.size(), 10);
                const int64_t T1 =
                    First + TimeOf(Lines[1].section(QLatin1Char('\t'), 1, 1), WallClock);
                const int64_t T2 =
                    First + TimeOf(Lines[2].section(QLatin1Char('\t'), 1, 1), WallClock);
                ASSERT_LT(T2, T1);
                uint64_t Count = 0;
                double Sum = 0;
                for (const TPoint& Point : All)
                    if (Point.Time >= T2 && Point.Time <= T1) {
                        ++Count;
                        Sum += Point.Volts[1];
                    }
                EXPECT_EQ(Lines[5].toStdString(),
                          QStringLiteral("Count\t\t%1\t%1").arg(Count).toStdString());
                EXPECT_EQ(Lines[8].section(QLatin1Char('\t'), 3, 3).toStdString(),
                          QString::number(Sum / static_cast<double>(Count), 'f', 6).toStdString() +
                              " V");
                const TRowRange Rows = Shown.SpanRows();
                EXPECT_EQ(Rows.Count(), Count);
                EXPECT_EQ(Log->RowAt(Rows.First).Time, T2);
                EXPECT_EQ(Log->RowAt(Rows.Last - 1).Time, T1);
            }
        }
    }
}

// The status bar's time under a pointer that stays put while the view moves under it.
TEST_F(LogViewer, ThePointersTimeFollowsTheViewUnderIt) {
    TViewerLog Spec;
    Spec.Rows = 100'000;
    TLogViewer& Shown = Open(Write(QStringLiteral("pointer.csv"), Spec));
    TLogPlot& Plot = *Shown.Plot;
    Plot.repaint();
    const QPoint At = Plot.Renderer().PlotRect().center() + QPoint(37, 0);
    QMouseEvent Move(QEvent::MouseMove, At, Plot.mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&Plot, &Move);
    // What the label must say: the time at the pointer's x in the frame drawn now.
    const auto Expected = [&] {
        Plot.repaint();
        return Plot.Renderer().TimeAxis().PointerText(Plot.Renderer().TimeAtX(At.x()), '.');
    };
    ASSERT_FALSE(Shown.PointerLabel->text().isEmpty());
    EXPECT_EQ(Shown.PointerLabel->text(), Expected());
    struct TMove {
        const char* Name;
        std::function<void()> Do;
    };
    for (const TMove& Move :
         {TMove{"the + key", [&] { QTest::keyClick(&Plot, Qt::Key_Plus); }},
          TMove{"the left arrow", [&] { QTest::keyClick(&Plot, Qt::Key_Left); }},
          TMove{"a zoom", [&] { Plot.ZoomAround(Plot.State().From, 0.5); }},
          TMove{"Home", [&] { QTest::keyClick(&Plot, Qt::Key_Home); }}}) {
        SCOPED_TRACE(Move.Name);
        const QString Before = Shown.PointerLabel->text();
        Move.Do();
        EXPECT_NE(Shown.PointerLabel->text(), Before);
        EXPECT_EQ(Shown.PointerLabel->text().toStdString(), Expected().toStdString());
    }
    // The pointer leaves: nothing is told.
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(&Plot, &Leave);
    EXPECT_TRUE(Shown.PointerLabel->text().isEmpty());
    QTest::keyClick(&Plot, Qt::Key_Minus);
    EXPECT_TRUE(Shown.PointerLabel->text().isEmpty());
}

// Numbers far from a device's usual ones keep their digits: 1/Δt of a span of half an hour and
// more, and the volts of a log that holds 1E20, on the axis and in the table.
TEST_F(LogViewer, FarFromTheUsualNumbersKeepTheirSignificantDigits) {
    struct TSignificant {
        double Value;
        int Digits;
        const char* Text;
    };
    for (const TSignificant& Case :
         {TSignificant{1 / 1904.762, 6, "0,000525000"}, TSignificant{1 / 3.5, 6, "0,285714"},
          TSignificant{1000, 6, "1000,00"}, TSignificant{1 / 3e6, 6, "3,33333e-07"},
          TSignificant{1e20, 7, "1,000000e+20"}, TSignificant{-2.5e9, 3, "-2,50e+09"}}) {
        EXPECT_EQ(ChartStyle::Significant(Case.Value, Case.Digits, ',').toStdString(), Case.Text);
    }
    struct TLabel {
        double Volts, Step;
        const char* Text;
    };
    for (const TLabel& Case :
         {TLabel{1.1e20, 1e19, "1.1e+20 V"}, TLabel{0, 1e19, "0 V"}, TLabel{2e19, 1e19, "2e+19 V"},
          TLabel{-2.5, 0.5, "-2.5 V"}, TLabel{12, 2, "12 V"}, TLabel{3e-8, 1e-8, "3e-08 V"}}) {
        EXPECT_EQ(ChartStyle::VoltsLabel(Case.Volts, Case.Step, '.').toStdString(), Case.Text);
    }

    std::string Text = CsvHeader('.');
    AppendCsvRow(Text, 0, 1e20, 1, '.');
    AppendCsvRow(Text, 1'904'762'000u, 0.5, 1, '.');
    AppendCsvRow(Text, 3'809'524'000u, -0.5, 1, '.');
    TLogViewer& Shown =
        Open(WriteBytes(QStringLiteral("far.csv"), QByteArray::fromStdString(Text)));
    ASSERT_EQ(Shown.Log()->Rows(), 3u);
    const int64_t First = Shown.Plot->FileFrom();
    Shown.Plot->SetCursor(0, First);
    Shown.Plot->SetCursor(1, First + 1'904'762'000);
    const QStringList Lines = Shown.Table->Text().split(QLatin1Char('\n'));
    ASSERT_GE(Lines.size(), 8);
    EXPECT_EQ(Lines[4].toStdString(), "1/Δt\t0.000525000 Hz\t\t");
    EXPECT_EQ(Lines[7].section(QLatin1Char('\t'), 2, 2).toStdString(), "1.000000e+20 V");
    // The volts axis takes the room of a short label, not of twenty-one digits.
    Shown.Plot->repaint();
    EXPECT_LT(Shown.Plot->Renderer().PlotRect().left(),
              Shown.Plot->fontMetrics().horizontalAdvance(QStringLiteral("-1.0e+20 V")) + 20);
}

// A zoom rectangle's volts are a fixed scale: the scale box says so, and values beyond it are
// marked at the edges; Fit gives the fitted scale back.
TEST_F(LogViewer, AZoomRectanglesScaleIsShownAsFixedAndValuesBeyondItAreMarked) {
    TViewerLog Spec;
    Spec.Rows = 20'000;
    TLogViewer& Shown = Open(Write(QStringLiteral("band.csv"), Spec));
    TLogPlot& Plot = *Shown.Plot;
    Plot.repaint();
    EXPECT_EQ(Shown.ScaleCombo->currentText(), QStringLiteral("Fit to the data"));
    EXPECT_FALSE(Plot.Renderer().MarkedClippedValues());
    // The rectangle: the middle fifth of the volts over half of the time.
    const QRect Inside = Plot.Renderer().PlotRect();
    const QPoint From(Inside.left() + Inside.width() / 4, Inside.top() + Inside.height() * 2 / 5);
    const QPoint To(Inside.left() + Inside.width() * 3 / 4, Inside.top() + Inside.height() * 3 / 5);
    QTest::mousePress(&Plot, Qt::RightButton, {}, From);
    QTest::mouseMove(&Plot, To);
    QTest::mouseRelease(&Plot, Qt::RightButton, {}, To);
    ASSERT_TRUE(Plot.State().FixedScale);
    const TVoltScale Scale = *Plot.State().FixedScale;
    EXPECT_TRUE(Shown.ScaleCombo->currentText().startsWith(QStringLiteral("Fixed: ")))
        << Shown.ScaleCombo->currentText().toStdString();
    Plot.repaint();
    EXPECT_TRUE(Plot.Renderer().MarkedClippedValues());
    const QImage Marked = Plot.Picture(1);
    // The marks: A/D 0's colour along the edges, where a plateau would be a line.
    int EdgePixels = 0;
    for (int X = Inside.left(); X <= Inside.right(); ++X)
        EdgePixels +=
            ColorRows(Marked, X, Inside.top() + 2, Inside.top() + 5, ChartStyle::ChannelColors[0]);
    EXPECT_GT(EdgePixels, 0);
    EXPECT_LT(Scale.High - Scale.Low, 3.0);

    // Fit: fitted again, and the box says so.
    Shown.FitAction->trigger();
    EXPECT_FALSE(Plot.State().FixedScale);
    EXPECT_EQ(Shown.ScaleCombo->currentText(), QStringLiteral("Fit to the data"));
    EXPECT_EQ(Shown.ScaleCombo->count(), 9);
    Plot.repaint();
    EXPECT_FALSE(Plot.Renderer().MarkedClippedValues());
    // A range's span: ±1V, under the ±3 V of A/D 1 and the ±2 V of A/D 0.
    Shown.ScaleCombo->setCurrentIndex(8);
    emit Shown.ScaleCombo->activated(8);
    EXPECT_EQ(Shown.ScaleCombo->currentIndex(), 8);
    Plot.repaint();
    EXPECT_TRUE(Plot.Renderer().MarkedClippedValues());
}

// A log of only its header line: the axes and a message, not a blank pane.
TEST_F(LogViewer, AHeaderOnlyLogShowsAxesAndSaysWhyThereIsNothingOnThem) {
    TLogViewer& Shown =
        Open(WriteBytes(QStringLiteral("header.csv"), QByteArray::fromStdString(CsvHeader('.'))));
    ASSERT_FALSE(Shown.Failed());
    ASSERT_EQ(Shown.Log()->Rows(), 0u);
    // An empty log is read before the window's first paint, which lays the plot out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Shown));
    Shown.Plot->repaint();
    const QImage Picture = Shown.Plot->Picture(1);
    const QRect Inside = Shown.Plot->Renderer().PlotRect();
    ASSERT_GT(Inside.width(), 100);
    const QColor Window = Shown.Plot->palette().color(QPalette::Window);
    const QColor Base = Shown.Plot->palette().color(QPalette::Base);
    // Labels left of the plot and text in its middle: neither the window's colour nor the
    // plot's.
    const auto Drawn = [&](QRect Area) {
        int Count = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                Count += Picture.pixel(X, Y) != Window.rgb() && Picture.pixel(X, Y) != Base.rgb();
        return Count;
    };
    EXPECT_GT(Drawn(QRect(0, Inside.top(), Inside.left() - 6, Inside.height())), 50);
    EXPECT_GT(Drawn(QRect(Inside.left() + Inside.width() / 4, Inside.center().y() - 10,
                          Inside.width() / 2, 20)),
              50);
    EXPECT_EQ(TLogPlot::EmptyText(),
              QStringLiteral("No scans in this log yet: it holds only its header line."));
}

// Where both channels' envelopes overlap (dense signals at whole-file zoom), A/D 0 stays visible:
// its outline in its own colour in every column, and the overlap in a mix of both.
TEST_F(LogViewer, OverlappingEnvelopesKeepBothChannelsVisible) {
    TViewerLog Spec;
    Spec.Rows = 400'000;
    Spec.PeriodScans = 300;
    const QString Path = Write(QStringLiteral("dense.csv"), Spec);
    TLogFile Log(QFile::encodeName(Path).toStdString());
    Log.Load();
    TLogPlotRenderer Renderer;
    Renderer.SetSize(QSize(1000, 500), 1);
    TPlotState State;
    State.From = Log.Summary().FirstTime;
    State.To = Log.Summary().LastTime + 1;
    const QImage Image = Renderer.Picture(Log, State);
    ASSERT_FALSE(Renderer.DrewRawPoints());
    const QRect Inside = Renderer.PlotRect();
    const int Top = static_cast<int>(std::lround(Renderer.YOfVolts(2.0)));
    const int Bottom = static_cast<int>(std::lround(Renderer.YOfVolts(-2.0)));
    const QRgb Both =
        ChartStyle::Mix(ChartStyle::ChannelColors[0], ChartStyle::ChannelColors[1], 0.5).rgb();
    int Mixed = 0;
    for (int X = Inside.left() + 1; X < Inside.right(); ++X) {
        ASSERT_GT(ColorRows(Image, X, Top - 1, Top + 1, ChartStyle::ChannelColors[0]), 0)
            << "A/D 0's top hidden at x " << X;
        ASSERT_GT(ColorRows(Image, X, Bottom - 1, Bottom + 1, ChartStyle::ChannelColors[0]), 0)
            << "A/D 0's bottom hidden at x " << X;
        Mixed += ColorRows(Image, X, Top + 2, Bottom - 2, QColor::fromRgb(Both));
    }
    EXPECT_GT(Mixed, Inside.width() * (Bottom - Top) / 4);
}

// The cursor table is as large as its rows and columns: every column in view, whatever the time
// axis, and no empty area beside them.
TEST_F(LogViewer, TheCursorTableShowsAllItsColumnsOnEitherTimeAxis) {
    TViewerLog Spec;
    Spec.Rows = 20'000;
    TLogViewer& Shown = Open(Write(QStringLiteral("Log 20261215_235950.csv"), Spec));
    const int64_t First = Shown.Plot->FileFrom();
    EXPECT_TRUE(Shown.CursorHint->isVisible());
    for (const bool WallClock : {false, true}) {
        SCOPED_TRACE(WallClock ? "wall clock" : "seconds");
        Shown.WallClockAction->setChecked(WallClock);
        Shown.Plot->SetCursor(0, First + 1'234'567);
        Shown.Plot->SetCursor(1, First + 17'654'321);
        QApplication::processEvents();
        EXPECT_FALSE(Shown.CursorHint->isVisible());
        TCursorTable& Table = *Shown.Table;
        const int Right = Table.columnViewportPosition(2) + Table.columnWidth(2);
        EXPECT_LE(Right, Table.viewport()->width());
        EXPECT_LE(Table.viewport()->width() - Right, 2); // nothing beside the columns
        for (int Row = 0; Row < Table.rowCount(); ++Row)
            for (int Column = 0; Column < 3; ++Column) {
                EXPECT_LE(Table.fontMetrics().horizontalAdvance(Table.item(Row, Column)->text()),
                          Table.columnWidth(Column))
                    << Table.item(Row, Column)->text().toStdString();
            }
        EXPECT_EQ(Table.height(), Table.sizeHint().height());
        Shown.Plot->ClearCursors();
    }
}

// A new viewer keeps within its screen's room, whatever the usual size.
TEST_F(LogViewer, ANewViewerOpensWithinItsScreen) {
    TViewerLog Spec;
    Spec.Rows = 100;
    const QString Path = Write(QStringLiteral("small.csv"), Spec);
    QPointer<TLogViewer> Opened = TLogViewer::Open(Path);
    ASSERT_TRUE(Opened);
    const QRect Room = Opened->screen()->availableGeometry();
    EXPECT_TRUE(Room.contains(Opened->geometry()))
        << Opened->width() << " x " << Opened->height() << " on " << Room.width() << " x "
        << Room.height();
    delete Opened;
}

TEST_F(LogViewer, FollowsALogThatTheProgramsWriterAppendsTo) {
    const QString Path = Dir.path() + QStringLiteral("/growing.csv");
    TViewerLog Spec;
    auto Writer = std::make_unique<TLogThread>(QFile::encodeName(Path).toStdString());
    Writer->Add(CsvHeader('.') + ViewerLogText(Spec, 0, 2'000));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(Path).size() > 40'000; }));
    TLogViewer& Shown = Open(Path);
    ASSERT_TRUE(Shown.Log());
    EXPECT_EQ(Shown.Log()->Rows(), 2'000u);
    EXPECT_TRUE(Shown.FollowAction->isChecked()); // a file written just now is taken as growing
    // Zoomed in to the last second; it must stay at the newest scan as rows come.
    Shown.Plot->SetView(Shown.Plot->FileTo() - 1'000'000, Shown.Plot->FileTo());
    Shown.Plot->SetFollowing(true);
    for (uint64_t Rows = 2'000; Rows < 6'000; Rows += 1'000) {
        QElapsedTimer Since;
        Since.start();
        Writer->Add(ViewerLogText(Spec, Rows, Rows + 1'000));
        // The reader has the rows before the window hears of them (a queued signal): wait for
        // what the user sees, the plot reaching the newest scan.
        const int64_t NewestTo = int64_t{ViewerTime(Spec, Rows + 999)} + 1;
        ASSERT_TRUE(WaitFor([&] { return Shown.Plot->FileTo() == NewestTo; }, 3'000))
            << Shown.Log()->Rows() << " rows read, the plot to " << Shown.Plot->FileTo();
        EXPECT_LT(Since.elapsed(), 1'000) << "rows took too long to appear";
        EXPECT_EQ(Shown.Log()->Rows(), Rows + 1'000);
        EXPECT_EQ(Shown.Plot->State().To, Shown.Plot->FileTo());
        EXPECT_EQ(Shown.Plot->State().To - Shown.Plot->State().From, 1'000'000);
    }
    // Panning into the past ends following; the view then stays where it is as rows come.
    QTest::keyClick(Shown.Plot, Qt::Key_PageUp);
    EXPECT_FALSE(Shown.FollowAction->isChecked());
    const int64_t Kept = Shown.Plot->State().To;
    Writer->Add(ViewerLogText(Spec, 6'000, 7'000));
    ASSERT_TRUE(WaitFor(
        [&] { return Shown.Plot->FileTo() == int64_t{ViewerTime(Spec, 6'999)} + 1; }, 3'000));
    EXPECT_EQ(Shown.Plot->State().To, Kept);
    // End follows again.
    QTest::keyClick(Shown.Plot, Qt::Key_End);
    EXPECT_TRUE(Shown.FollowAction->isChecked());
    EXPECT_EQ(Shown.Plot->State().To, Shown.Plot->FileTo());
    Writer.reset();
}

// A followed log cut short, replaced by a rename over its name or moved away (the open file
// itself never shows the last two): the status bar says so, what was read stays, and Follow is
// released.
TEST_F(LogViewer, ALogCutShortOrReplacedIsReportedAndFollowingEnds) {
    struct TCase {
        const char* Name;
        const char* Message;
    };
    for (const TCase& Case : {TCase{"cut short", " was cut short to "},
                              TCase{"replaced", " was replaced by another file (renamed or moved "
                                                "over it) while open"},
                              TCase{"moved away", " was moved away or deleted while open"}}) {
        SCOPED_TRACE(Case.Name);
        TViewerLog Spec;
        Spec.Rows = 2'000;
        const QString Path = Write(QString::fromLatin1(Case.Name) + QStringLiteral(".csv"), Spec);
        TLogViewer& Shown = Open(Path);
        ASSERT_EQ(Shown.Log()->Rows(), 2'000u);
        ASSERT_TRUE(Shown.FollowAction->isChecked()); // written just now: followed
        const std::string Name = QFile::encodeName(Path).toStdString();
        if (std::string(Case.Name) == "cut short") {
            ASSERT_TRUE(QFile::resize(Path, QFileInfo(Path).size() / 2));
        } else if (std::string(Case.Name) == "replaced") {
            // Another run's log, longer, that begins with the same bytes.
            TViewerLog Longer = Spec;
            Longer.Rows = 3'000;
            const QString Other = Write(QStringLiteral("other.csv"), Longer);
            std::error_code Refused;
            std::filesystem::rename(QFile::encodeName(Other).toStdString(), Name, Refused);
            if (Refused) {
                // Windows keeps a file that a reader holds from being replaced: nothing to tell.
                std::cout << "[   NOTE   ] replacing a log the viewer holds is refused here ("
                          << Refused.message() << ")\n";
                delete Viewer;
                Viewer = nullptr;
                continue;
            }
        } else {
            std::filesystem::rename(Name, Name + ".old");
        }
        ASSERT_TRUE(WaitFor([&] { return !Shown.statusBar()->currentMessage().isEmpty(); }))
            << "nothing said";
        const QString Said = Shown.statusBar()->currentMessage();
        EXPECT_TRUE(Said.contains(QString::fromLatin1(Case.Message))) << Said.toStdString();
        EXPECT_FALSE(Shown.FollowAction->isChecked());
        EXPECT_FALSE(Shown.FollowAction->isEnabled());
        EXPECT_FALSE(Shown.Plot->Following());
        EXPECT_EQ(Shown.Log()->Rows(), 2'000u);
        delete Viewer;
        Viewer = nullptr;
    }
}

TEST_F(LogViewer, AFileThatIsNoLogShowsTheReadersMessageAndALogWithBadLinesSaysWhere) {
    struct TRefused {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
        const char* Line; // what the window quotes of line 1; empty: none
    };
    const TRefused Cases[] = {
        {"empty.csv", QByteArray(),
         "empty.csv is empty: a log begins with the line \"µs\",\"A/D 0\",\"A/D 1\"", ""},
        {"junk.bin",
         QByteArray("\x7F"
                    "ELF\0\0\0\x01\n",
                    9),
         "junk.bin is not a log of this program: its first line should be \"µs\",\"A/D 0\"",
         "·ELF···"},
        {"other.csv", QByteArray("time,a,b\r\n1,2,3\r\n"), "other.csv is not a log of this program",
         "time,a,b"},
    };
    for (const TRefused& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Path = WriteBytes(QString::fromLatin1(Case.Name), Case.Bytes);
        TLogViewer& Shown = Open(Path);
        EXPECT_TRUE(Shown.Failed());
        ASSERT_TRUE(Shown.Message->isVisible());
        EXPECT_FALSE(Shown.Plot->isVisible());
        const QString Text = Shown.Message->text();
        EXPECT_TRUE(Text.contains(Dir.path())) << Text.toStdString(); // the file, by its path
        EXPECT_TRUE(Text.contains(QString::fromUtf8(Case.Message))) << Text.toStdString();
        if (*Case.Line) {
            EXPECT_TRUE(Text.contains(QStringLiteral("Line 1 of the file reads:\n") +
                                      QString::fromUtf8(Case.Line)))
                << Text.toStdString();
        }
        EXPECT_FALSE(Shown.ExportAction->isEnabled());
        delete Viewer;
        Viewer = nullptr;
    }
    // A log with bad lines opens; its status bar counts them and names the first.
    TViewerLog Spec;
    Spec.Rows = 10;
    QByteArray Bytes = QByteArray::fromStdString(CsvHeader('.') + ViewerLogText(Spec, 0, 3));
    Bytes += "1,2\r\n";
    Bytes += QByteArray::fromStdString(ViewerLogText(Spec, 3, 6));
    Bytes += "x;y;z\r\n";
    Bytes += QByteArray::fromStdString(ViewerLogText(Spec, 6, 10));
    TLogViewer& Shown = Open(WriteBytes(QStringLiteral("bad lines.csv"), Bytes));
    EXPECT_FALSE(Shown.Failed());
    EXPECT_EQ(Shown.Log()->Rows(), 10u);
    EXPECT_EQ(Shown.SkippedLabel->text(),
              QStringLiteral("2 lines skipped, the first at line 5 (not three fields)"));
}

TEST_F(LogViewer, ExportSpanWritesTheSourcesBytes) {
    TViewerLog Spec;
    Spec.Rows = 50'000;
    TLogViewer& Shown = Open(Write(QStringLiteral("source.csv"), Spec));
    const QByteArray Source = ReadAll(Shown.FileName());
    const QByteArray Header = QByteArray::fromStdString(CsvHeader('.'));
    const int64_t First = Shown.Plot->FileFrom();
    // The rows of the text between two rows' times, as the file has them.
    const auto Rows = [&](uint64_t From, uint64_t To) {
        return Header + QByteArray::fromStdString(ViewerLogText(Spec, From, To));
    };
    struct TSpan {
        const char* Name;
        std::optional<int64_t> A, B; // cursors, µs from the first row
        uint64_t From, To;           // the rows expected
    };
    Shown.Plot->SetView(First + 10'000'000, First + 20'000'000);
    for (const TSpan& Span :
         {TSpan{"between the cursors", 1'000'000, 3'000'000, 1'000, 3'001},
          // 12.5 ms is as near the scan at 12 ms as the one at 13 ms: the earlier one counts.
          TSpan{"the cursors the wrong way round", 4'999'000, 12'500, 12, 5'000},
          TSpan{"cursors between scans, nearer the outer ones", 2'000'400, 2'999'600, 2'000, 3'001},
          TSpan{"the visible span without cursors", {}, {}, 10'000, 20'000},
          TSpan{"the whole file", -1, 60'000'000, 0, 50'000}}) {
        SCOPED_TRACE(Span.Name);
        Shown.Plot->SetCursor(0, Span.A ? std::optional(First + *Span.A) : std::nullopt);
        Shown.Plot->SetCursor(1, Span.B ? std::optional(First + *Span.B) : std::nullopt);
        const QString Output = Dir.path() + QStringLiteral("/span.csv");
        Shown.ExportSpanTo(Output);
        const QByteArray Written = ReadAll(Output);
        EXPECT_EQ(Written, Rows(Span.From, Span.To));
        EXPECT_TRUE(Source.contains(Written.mid(Header.size())));
    }
    // Never over its own source.
    EXPECT_THROW(Shown.ExportSpanTo(Shown.FileName()), EFCreateError);
    EXPECT_EQ(ReadAll(Shown.FileName()), Source);
}
