#include "app/chart/ChartView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

TChartView::TChartView(const TChartTrace& Trace, QWidget* Parent) : QWidget(Parent), FTrace(Trace) {
    // The renderer paints every pixel, the background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FRenderer.SetFont(font());
    FRenderer.SetPalette(palette());
    FSinceFrame.start();
}

void TChartView::SetSpanSeconds(int Seconds) {
    FRenderer.SetSpanSeconds(Seconds);
    FRedraw = true;
    update();
}

void TChartView::SetFit(bool Fit) {
    FRenderer.SetFit(Fit);
    FRedraw = true;
    update();
}

void TChartView::SetRanges(int RangeCode0, int RangeCode1) {
    FRenderer.SetRanges(RangeCode0, RangeCode1);
    FRedraw = true;
    update();
}

void TChartView::SetPaused(bool Paused) {
    if (Paused == FPaused)
        return;
    FPaused = Paused;
    if (Paused) {
        // What is on screen now stays: its right edge, and the legend as it is.
        FFrozenTime = FRenderer.Grid().StartOf(FRenderer.RightColumn() + 1) - 1;
        FLateTimer.stop();
    } else {
        FRedraw = true; // jumps to now: every column may have changed
        ShowLegend(FLatest);
        Frame();
    }
}

void TChartView::TraceChanged(bool Restarted) {
    FPending = true;
    if (Restarted) {
        FRenderer.Restart();
        FRedraw = true;
        // A new run is news even to a paused chart: the old run's picture would mislead.
        if (FPaused)
            FFrozenTime = 0;
        FLatest.reset();
        ShowLegend(FLatest);
        update();
        return;
    }
    if (!FPaused)
        Schedule();
}

void TChartView::ShowLatest(double Volts0, double Volts1) {
    FLatest = std::array{Volts0, Volts1};
    if (!FPaused)
        ShowLegend(FLatest);
}

void TChartView::ShowLegend(const std::optional<std::array<double, 2>>& Volts) {
    // The symbol the readout uses at this moment: a change of it redraws the axes' labels too.
    FRenderer.SetDecimalSeparator(DecimalSeparator());
    const QRegion Changed = FRenderer.SetLegend(Volts);
    if (FRenderer.LayoutDue()) {
        FRedraw = true;
        update();
    } else if (!Changed.isEmpty()) {
        update(Changed);
    }
}

QSize TChartView::minimumSizeHint() const {
    return {std::max(240, TChartRenderer::LegendWidth(font())), 150};
}

bool TChartView::Live() const {
    return isVisible() && !window()->isMinimized();
}

void TChartView::Schedule() {
    if (!Live())
        return; // drawn when it shows again
    const qint64 Period = 1000 / TChartRenderer::FramesPerSecond + 1;
    const qint64 Since = FSinceFrame.elapsed();
    // A frame is due when the picture moves on by a column, or when the last one is a while ago
    // (the column still filling, the legend): at long spans most frames would change little else.
    const bool Moves = FRenderer.Grid().ColumnOf(FTrace.NewestTime()) != FRenderer.RightColumn();
    if (Since >= Period && (Moves || Since >= SlowFramePeriod)) {
        FLateTimer.stop();
        Frame();
    } else {
        // Pushed back by every call: it fires only once the scans stop coming.
        FLateTimer.start(static_cast<int>(Period), Qt::CoarseTimer, this);
    }
}

void TChartView::timerEvent(QTimerEvent* Event) {
    if (Event->timerId() != FLateTimer.timerId()) {
        QWidget::timerEvent(Event);
        return;
    }
    FLateTimer.stop();
    if (FPending)
        Frame();
}

void TChartView::Frame() {
    if (!Live() || (FPaused && !FRedraw))
        return; // drawn when it shows again, or un-paused
    FRenderer.SetDecimalSeparator(DecimalSeparator());
    const int64_t Right = FPaused ? FFrozenTime : FTrace.NewestTime();
    const QRegion Changed = FRenderer.Advance(FTrace, Right);
    if (!FPaused)
        FPending = false;
    FRedraw = false;
    FSinceFrame.restart();
    ++FFrames;
    if (!Changed.isEmpty())
        update(Changed);
}

void TChartView::paintEvent(QPaintEvent* Event) {
    // Shown again or resized; or exposed with news that no frame has drawn yet, drawn when a
    // frame is due, so that the legend's repaint after every reading adds no frames.
    if (FRedraw)
        Frame();
    else if (FPending && !FPaused)
        Schedule();
    QPainter Painter(this);
    FRenderer.Paint(Painter, Event->rect());
}

void TChartView::resizeEvent(QResizeEvent* Event) {
    FRenderer.SetSize(size(), devicePixelRatioF());
    FRedraw = true;
    QWidget::resizeEvent(Event);
}

void TChartView::showEvent(QShowEvent* Event) {
    FRenderer.SetSize(size(), devicePixelRatioF());
    FRedraw = true;
    QWidget::showEvent(Event);
}

void TChartView::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        FRenderer.SetFont(font());
        updateGeometry(); // the legend's width
    } else if (Event->type() == QEvent::PaletteChange)
        FRenderer.SetPalette(palette());
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::PaletteChange) {
        FRedraw = true;
        update();
    }
    QWidget::changeEvent(Event);
}
