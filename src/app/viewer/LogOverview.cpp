/*
 * Draws the whole file once into a cached image of both channels' min/max bands, and on each
 * repaint draws the plot's current span over that image. The cache is rebuilt only when Invalidate
 * marks it dirty or the widget's pixel size changes; a view change only repaints the span marker.
 * A press or drag recentres the plot's span at the file time under the pointer through
 * TLogPlot::SetView.
 */
#include "app/viewer/LogOverview.h"

#include "app/chart/ChartStyle.h"
#include "app/viewer/LogPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

TLogOverview::TLogOverview(TLogPlot& Plot, QWidget* Parent) : QWidget(Parent), FPlot(Plot) {
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Plot, &TLogPlot::ViewChanged, this, qOverload<>(&QWidget::update));
    connect(&Plot, &TLogPlot::ChannelsChanged, this, &TLogOverview::Invalidate);
}

void TLogOverview::Invalidate() {
    FDirty = true;
    update();
}

qreal TLogOverview::XOfTime(int64_t Time) const {
    const QRect Plot = FPlot.Renderer().PlotRect();
    // The plot's LogGrew keeps FileTo at least one past FileFrom, so Span is positive once the log
    // has rows, and paintEvent calls this only then.
    const double Span = static_cast<double>(FPlot.FileTo() - FPlot.FileFrom());
    return Plot.left() + static_cast<double>(Time - FPlot.FileFrom()) / Span * Plot.width();
}

void TLogOverview::DrawStrip() {
    const qreal Ratio = devicePixelRatioF();
    // The image is in device pixels: at a ratio of 2, a 300×56 widget gives a 600×112 image.
    FStrip = QImage(size() * Ratio, QImage::Format_RGB32);
    FStrip.setDevicePixelRatio(Ratio);
    const ChartStyle::TColors Colors = ChartStyle::ColorsOf(palette());
    FStrip.fill(Colors.Window);
    const QRect Plot(FPlot.Renderer().PlotRect().left(), 2, FPlot.Renderer().PlotRect().width(),
                     height() - 4);
    QPainter Painter(&FStrip);
    Painter.setPen(Colors.Frame);
    Painter.drawRect(Plot.adjusted(-1, -1, 0, 0));
    Painter.fillRect(Plot, Colors.Plot);
    const auto& Log = FPlot.Log();
    if (!Log || Log->Rows() == 0)
        return;
    // One envelope column for each device pixel across the plot: 450 logical pixels at ratio 2 ask
    // for 900 columns.
    const int Columns = std::max(1, static_cast<int>(std::lround(Plot.width() * Ratio)));
    // Both channels on one scale that holds them all: the strip shows where things happen.
    std::vector<TColumn> Envelopes[2];
    double Low = INFINITY, High = -INFINITY;
    for (int Channel = 0; Channel < 2; ++Channel) {
        if (!FPlot.State().Shown[Channel])
            continue;
        Envelopes[Channel] =
            Log->Envelope(Channel, FPlot.FileFrom(), FPlot.FileTo(), static_cast<size_t>(Columns));
        for (const TColumn& Column : Envelopes[Channel])
            if (Column.Rows.Count() > 0 && std::isfinite(Column.Min) && std::isfinite(Column.Max)) {
                Low = std::min(Low, Column.Min);
                High = std::max(High, Column.Max);
            }
    }
    if (!(Low <= High))
        return;
    // A flat signal gets ±1 V around it, so the division in Row below is never by zero.
    if (High - Low < 1e-9) {
        Low -= 1;
        High += 1;
    }
    Painter.end();
    // Written a device pixel at a time into the picture, whose pixels are the screen's: at a
    // scale factor of two a painter would take these columns for the widget's and draw them
    // twice as far right and down, past the frame.
    const int Top = static_cast<int>(std::lround(Plot.top() * Ratio));
    const int Height = std::max(2, static_cast<int>(std::lround(Plot.height() * Ratio)));
    const int Left = static_cast<int>(std::lround(Plot.left() * Ratio));
    const int Right = std::min(FStrip.width(), Left + Columns);
    // Maps volts to a device row, with High at Top and Low at Top + Height - 1. With Low -1, High
    // 1 and Height 100, 0 V gives 49.5, which lround makes Top + 50.
    const auto Row = [&](double Volts) {
        return Top + static_cast<int>(std::lround((High - std::clamp(Volts, Low, High)) /
                                                  (High - Low) * (Height - 1)));
    };
    std::vector<TEnvelopeBand> Bands[2];
    bool Shown[2] = {false, false};
    for (int Channel = 0; Channel < 2; ++Channel) {
        Shown[Channel] = !Envelopes[Channel].empty();
        Bands[Channel].resize(static_cast<size_t>(std::max(0, Right - Left)));
        for (size_t X = 0; X < Bands[Channel].size() && X < Envelopes[Channel].size(); ++X) {
            const TColumn& Column = Envelopes[Channel][X];
            if (Column.Rows.Count() == 0 || std::isnan(Column.Min) || std::isnan(Column.Max))
                continue;
            Bands[Channel][X].Top = Row(Column.Max);
            Bands[Channel][X].Bottom = Row(Column.Min);
        }
    }
    PaintEnvelopeBands(FStrip, Left, Bands, Shown);
}

void TLogOverview::paintEvent(QPaintEvent*) {
    // The strip is redrawn only when it is marked dirty or the widget's pixel size changed;
    // otherwise the cached image is drawn as it is.
    if (FDirty || FStrip.size() != size() * devicePixelRatioF()) {
        DrawStrip();
        FDirty = false;
    }
    QPainter Painter(this);
    Painter.drawImage(QPoint(0, 0), FStrip);
    if (!FPlot.Log() || FPlot.Log()->Rows() == 0)
        return;
    // The plot's span: the rest of the file shaded, the span framed.
    const qreal Left = std::floor(XOfTime(FPlot.State().From));
    // The marker is at least 2 pixels wide, so a very short span stays visible.
    const qreal Right = std::max(Left + 2, std::ceil(XOfTime(FPlot.State().To)));
    QColor Shade = palette().color(QPalette::WindowText);
    Shade.setAlphaF(0.15f);
    const QRect Plot = FPlot.Renderer().PlotRect();
    Painter.fillRect(QRectF(Plot.left(), 1, Left - Plot.left(), height() - 2), Shade);
    Painter.fillRect(QRectF(Right, 1, Plot.right() + 1 - Right, height() - 2), Shade);
    Painter.setPen(palette().color(QPalette::Highlight));
    Painter.drawRect(QRectF(Left, 1, Right - Left - 1, height() - 3));
}

void TLogOverview::MoveTo(qreal X) {
    const QRect Plot = FPlot.Renderer().PlotRect();
    // Share is the pointer's position as a fraction of the plot's width. The span keeps its width
    // and is centred there, and SetView keeps it inside the file.
    const double Share = (X - Plot.left()) / std::max(1, Plot.width());
    const int64_t Span = FPlot.State().To - FPlot.State().From;
    // In a file from 0 to 1000 s, a press at three quarters of the width centres the span at 750
    // s.
    const int64_t Middle =
        FPlot.FileFrom() + static_cast<int64_t>(std::llround(
                               Share * static_cast<double>(FPlot.FileTo() - FPlot.FileFrom())));
    FPlot.SetView(Middle - Span / 2, Middle - Span / 2 + Span);
}

void TLogOverview::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton)
        MoveTo(Event->position().x());
}

void TLogOverview::mouseMoveEvent(QMouseEvent* Event) {
    if (Event->buttons() & Qt::LeftButton)
        MoveTo(Event->position().x());
}
