#pragma once

// The chart's picture as a widget: it draws the trace it is given through a TChartRenderer, at
// most TChartRenderer::FramesPerSecond times a second, only while it is visible and something
// new arrived, and repaints only what changed. While paused it keeps its picture, and the legend
// its values; the trace goes on filling, and un-pausing jumps to the newest scan.
//
// A frame is drawn as the scans arrive, when one is due, so that its repaint joins the one the
// reading causes anyway; a timer only catches the scans of a run's last moments, when no more
// arrive.

#include "ChartRenderer.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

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

    // The trace has new scans; Restarted when it was cleared for a new run first.
    void TraceChanged(bool Restarted);
    // Draws what is due at once instead of at the next frame time: nothing new while paused,
    // unless the picture itself changed (its size, span or scale).
    void Frame();

    const TChartRenderer& Renderer() const { return FRenderer; }
    bool Paused() const { return FPaused; }
    // Frames drawn so far: tests and measurements count them.
    uint64_t Frames() const { return FFrames; }

    QSize sizeHint() const override { return {560, 400}; }
    QSize minimumSizeHint() const override { return {240, 150}; }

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

    const TChartTrace& FTrace;
    TChartRenderer FRenderer;
    bool FPaused = false;
    // While paused: the right edge and the legend's values of the frozen picture.
    int64_t FFrozenTime = 0;
    std::optional<TScanRecord> FFrozenLatest;
    // Whether the trace holds scans the picture does not show yet, and whether the picture must
    // be drawn again whatever the trace holds (size, span, scale, a new run).
    bool FPending = true;
    bool FRedraw = true;
    QBasicTimer FLateTimer;
    QElapsedTimer FSinceFrame;
    uint64_t FFrames = 0;
};
