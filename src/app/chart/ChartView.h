#pragma once

// The chart's picture as a widget: it draws the trace it is given through a TChartRenderer, at
// most TChartRenderer::FramesPerSecond times a second, only while it is visible and something
// new arrived, and repaints only what changed. The legend's values are the window's latest
// reading, shown as soon as the readout shows it, whether a frame is due or not. While paused it
// keeps its picture, and the legend its values; the trace goes on filling, and un-pausing jumps
// to the newest scan and reading.
//
// A frame is drawn as the scans arrive, when one is due, so that its repaint joins the one the
// reading causes anyway; a timer only catches the scans of a run's last moments, when no more
// arrive.

#include "app/chart/ChartRenderer.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class TChartView : public QWidget {
    Q_OBJECT

  public:
    TChartView(const TChartTrace& Trace, QWidget* Parent = nullptr);

    void SetSpanSeconds(int Seconds);
    void SetFit(bool Fit);
    void SetPaused(bool Paused);
    void SetRanges(int RangeCode0, int RangeCode1);
    // Where the labels' decimal symbol comes from, asked at each frame.
    std::function<char()> DecimalSeparator = [] { return '.'; };

    // The trace has new scans; Restarted when it was cleared for a new run first, which empties
    // the legend too.
    void TraceChanged(bool Restarted);
    // The latest reading's voltages of both channels, for the legend.
    void ShowLatest(double Volts0, double Volts1);
    // Draws what is due at once instead of at the next frame time: nothing new while paused,
    // unless the picture itself changed (its size, span or scale).
    void Frame();

    const TChartRenderer& Renderer() const { return FRenderer; }
    bool Paused() const { return FPaused; }
    // Frames drawn so far: tests and measurements count them.
    uint64_t Frames() const { return FFrames; }

    QSize sizeHint() const override { return {560, 400}; }
    // Narrow enough for the window's small screens, wide enough for the whole legend.
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;

  private:
    // Milliseconds between frames while the picture does not move on by a column.
    static constexpr qint64 SlowFramePeriod = 100;

    bool Live() const;
    // Draws a frame now if one is due, and makes sure that what is left is drawn soon after.
    void Schedule();
    // Gives the renderer the legend's values and repaints what they changed.
    void ShowLegend(const std::optional<std::array<double, 2>>& Volts);

    const TChartTrace& FTrace;
    TChartRenderer FRenderer;
    bool FPaused = false;
    // While paused: the right edge of the frozen picture.
    int64_t FFrozenTime = 0;
    // The latest reading, none before the run's first; the legend shows it unless paused.
    std::optional<std::array<double, 2>> FLatest;
    // Whether the trace holds scans the picture does not show yet, and whether the picture must
    // be drawn again whatever the trace holds (size, span, scale, a new run).
    bool FPending = true;
    bool FRedraw = true;
    QBasicTimer FLateTimer;
    QElapsedTimer FSinceFrame;
    uint64_t FFrames = 0;
};
