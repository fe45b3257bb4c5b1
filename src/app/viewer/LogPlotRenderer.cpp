/*
 * Draws a span of a log as a picture: a legend, a framed plot with volt and time grids, each shown
 * channel's traces, segment breaks, infinity and clipping wedges, and two cursors. Render runs
 * Layout first, which fixes the span, the y scale and the plot's rectangle in logical and device
 * pixels; every coordinate helper below depends on that, so the helpers give stale answers until a
 * Render or Layout has run. When the span holds few rows per device column the scans are drawn as
 * lines; otherwise the Log's per-column envelopes are written straight into an image that is then
 * copied onto the plot. FInfinityMarks and FClipped are reset on each Render and filled by the
 * trace drawing.
 */
#include "app/viewer/LogPlotRenderer.h"

#include "app/chart/ChartStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ChartStyle;

namespace {

// Whether two rows in time order may be joined by a line: time went forward by no more than a
// break allows (1.5 usual steps, as the reader judges gaps).
bool Joinable(int64_t Before, int64_t After, uint64_t Step) {
    // Time going backwards never joins, so a step back in the log always shows as a gap.
    if (After < Before)
        return false;
    // A step of 0 (no usual step known) joins everything. Otherwise the gap may be at most 1.5
    // steps, in integers: with Step 10, a gap of 15 gives 30 <= 30 and joins, while a gap of 16
    // gives 32 > 30 and breaks.
    return Step == 0 || 2 * static_cast<uint64_t>(After - Before) <= 3 * Step;
}

// Segment starts farther apart than this in a frame are not worth telling apart.
constexpr size_t MaxSegmentsPerPixel = 4;

// Whether Row begins a segment, of the rows of SegmentRows (sorted).
bool StartsSegment(const std::vector<uint64_t>& SegmentRows, uint64_t Row) {
    // The binary search needs SegmentRows in ascending order, as the segments are read from the
    // log.
    return std::binary_search(SegmentRows.begin(), SegmentRows.end(), Row);
}

} // namespace

// A size below 64 by 48 is raised to that, so that the plot's minimum sizes in Layout still fit.
void TLogPlotRenderer::SetSize(QSize Size, qreal DevicePixelRatio) {
    FSize = Size.expandedTo(QSize(64, 48));
    // A ratio of zero or less falls back to 1, since it scales every device-pixel size below.
    FRatio = DevicePixelRatio > 0 ? DevicePixelRatio : 1;
}

// The time at the pointer, rounded down: with the plot's left at 50, width 400 and the span [1000,
// 2000), X = 250 gives a share of 0.5 and time 1500. X left of the plot gives a time before FFrom.
int64_t TLogPlotRenderer::TimeAtX(qreal X) const {
    // The max guards against a zero width.
    const double Share = (X - FPlot.left()) / std::max(1, FPlot.width());
    return FFrom + static_cast<int64_t>(std::floor(Share * static_cast<double>(FTo - FFrom)));
}

// The inverse of TimeAtX without rounding; FTo > FFrom holds after Layout, so the division is
// safe.
qreal TLogPlotRenderer::XOfTime(int64_t Time) const {
    return FPlot.left() +
           static_cast<double>(Time - FFrom) / static_cast<double>(FTo - FFrom) * FPlot.width();
}

// High maps to the plot's top row and Low to its bottom row, height - 1 below it.
qreal TLogPlotRenderer::YOfVolts(double Volts) const {
    return FPlot.top() + (FScale.High - Volts) / (FScale.High - FScale.Low) * (FPlot.height() - 1);
}

double TLogPlotRenderer::VoltsAtY(qreal Y) const {
    // The inverse of YOfVolts, with the height clamped to 1 so a flat plot does not divide by
    // zero.
    return FScale.High -
           (Y - FPlot.top()) / std::max(1, FPlot.height() - 1) * (FScale.High - FScale.Low);
}

// Tests the key rectangles recorded by the last Render; -1 when the point is on neither key.
int TLogPlotRenderer::LegendKeyAt(QPoint Point) const {
    for (int Channel = 0; Channel < 2; ++Channel)
        if (FLegendKeys[Channel].contains(Point))
            return Channel;
    return -1;
}

void TLogPlotRenderer::Layout(const TLogFile& Log, const TPlotState& State) {
    FFrom = State.From;
    // An empty or reversed span is widened to one time unit, which keeps every division by FTo -
    // FFrom away from zero.
    FTo = std::max(State.To, State.From + 1);
    const QFontMetricsF Metrics(FFont);
    const int TextHeight = static_cast<int>(std::ceil(Metrics.height()));
    // Room above the plot for the legend's row of text.
    const int Top = TextHeight + 2 * Gap + 2;
    // Room below the plot for the time ticks and their labels.
    const int Bottom = FSize.height() - (TextHeight + Gap + TickLength) - 1;
    const int PlotHeight = std::max(8, Bottom - Top);

    if (State.FixedScale) {
        FScale = *State.FixedScale;
    } else {
        // The visible data's extremes, exact from the pyramid whatever the span holds; of the
        // finite values only, so that one INF does not flatten the rest.
        const TSpanStats Stats = Log.Stats(Log.RowsIn(FFrom, FTo));
        // Starting from +INF and -INF, Min <= Max afterwards only when at least one shown channel
        // had a finite extreme.
        double Min = INFINITY, Max = -INFINITY;
        for (int Channel = 0; Channel < 2; ++Channel)
            if (State.Shown[Channel] && Stats.Channels[Channel].Count > 0) {
                if (std::isfinite(Stats.Channels[Channel].Min))
                    Min = std::min(Min, Stats.Channels[Channel].Min);
                if (std::isfinite(Stats.Channels[Channel].Max))
                    Max = std::max(Max, Stats.Channels[Channel].Max);
            }
        // The grid count is the plot's height over the minimum grid spacing, but never below 2.
        // When no shown channel has a finite value in the span (no rows, every channel hidden, or
        // only INF and NaN) the scale falls back to RangeScale(1).
        FScale = Min <= Max ? FitScale(Min, Max, std::max(2, PlotHeight / MinVoltGridSpacing))
                            : RangeScale(1);
    }
    const TVoltGrid Grid = VoltGrid(FScale, PlotHeight);
    // The left margin depends on the grid's labels, so the scale has to be chosen before the
    // plot's width is known.
    const int Left = VoltAxisWidth(Grid, Metrics, FSeparator);
    // Room on the right for half of a time label as wide as "00:00:00", the part of a label
    // centred on the last tick that would stick out.
    const int Right =
        static_cast<int>(std::ceil(Metrics.horizontalAdvance(QStringLiteral("00:00:00")) / 2)) +
        Gap;
    FPlot = QRect(Left, Top, std::max(8, FSize.width() - Left - Right), PlotHeight);
    // The same rectangle in device pixels, where the traces image is drawn; it keeps at least one
    // column and two rows, so the Height - 1 in DeviceRow never becomes 0.
    FDevicePlot = QRect(static_cast<int>(std::lround(FPlot.left() * FRatio)),
                        static_cast<int>(std::lround(FPlot.top() * FRatio)),
                        std::max(1, static_cast<int>(std::lround(FPlot.width() * FRatio))),
                        std::max(2, static_cast<int>(std::lround(FPlot.height() * FRatio))));
}

QImage TLogPlotRenderer::Picture(const TLogFile& Log, const TPlotState& State) {
    // The image holds FSize times the ratio in device pixels and is tagged with that ratio, so
    // Render can draw on it in logical coordinates.
    QImage Image(FSize * FRatio, QImage::Format_RGB32);
    Image.setDevicePixelRatio(FRatio);
    QPainter Painter(&Image);
    Render(Painter, Log, State);
    return Image;
}

void TLogPlotRenderer::Render(QPainter& Painter, const TLogFile& Log, const TPlotState& State) {
    // Layout has to come first: everything below reads FFrom, FTo, FScale, FPlot and FDevicePlot
    // from it.
    Layout(Log, State);
    const TColors Colors = ColorsOf(FPalette);
    Painter.save();
    Painter.fillRect(QRect(QPoint(0, 0), FSize), Colors.Window);
    Painter.setFont(FFont);
    const QFontMetricsF Metrics(FFont);
    const qreal Baseline = Gap + Metrics.ascent();

    // The legend: a key for each channel, faint while the channel is hidden; a click on it
    // shows or hides the channel.
    qreal X = FPlot.left();
    for (int Channel = 0; Channel < 2; ++Channel) {
        const qreal Start = X;
        X = DrawLegendKey(Painter, X, Baseline, Metrics, Channel, Colors.Text,
                          !State.Shown[Channel]);
        // The key's rectangle runs from the widget's top to below the text, for LegendKeyAt to
        // test clicks against.
        FLegendKeys[Channel] = QRectF(Start, 0, X - Start, Baseline + Metrics.descent() + Gap);
        X += 3 * Gap;
    }

    Painter.setPen(Colors.Frame);
    // The frame lies one pixel outside the plot's top and left, so it never covers the traces.
    Painter.drawRect(FPlot.adjusted(-1, -1, 0, 0));

    // The plot's inside, grid and envelopes, is an image of its own written directly a device
    // pixel at a time and blitted in one plain copy.
    const QSize Inside = FDevicePlot.size();
    // The image is reallocated only when the device size changes; otherwise the same buffer is
    // reused and refilled.
    if (FTraces.size() != Inside)
        FTraces = QImage(Inside, QImage::Format_RGB32);
    FTraces.fill(Colors.Plot);
    const QRgb GridColor = Colors.Grid.rgb();
    const TVoltGrid Grid = VoltGrid(FScale, FPlot.height());
    // Grid rows use DeviceRow, the same rounding as the traces, so a trace at a grid value lies
    // exactly on its line.
    for (const double Volts : Grid.Values)
        std::fill_n(reinterpret_cast<QRgb*>(FTraces.scanLine(DeviceRow(Volts))), Inside.width(),
                    GridColor);

    const qreal LabelWidth =
        Metrics.horizontalAdvance(FAxis.WidestLabel(FFrom, FTo, FSeparator)) + 2 * Gap;
    // No more ticks than labels that fit side by side, and never fewer than 2: a width of 800 with
    // labels 100 wide allows 8.
    const int MaxTicks = std::max(
        2, static_cast<int>(FPlot.width() / std::max<qreal>(LabelWidth, MinTimeGridSpacing)));
    const std::vector<TTimeTick> Ticks = FAxis.Ticks(FFrom, FTo, MaxTicks, FSeparator);
    for (const TTimeTick& Tick : Ticks) {
        const int Column = DeviceColumn(Tick.Time);
        // Ticks whose column falls outside the image are skipped, so no write goes past a scan
        // line.
        if (Column < 0 || Column >= Inside.width())
            continue;
        for (int Y = 0; Y < Inside.height(); ++Y)
            reinterpret_cast<QRgb*>(FTraces.scanLine(Y))[Column] = GridColor;
    }

    // The traces: channel 1 over channel 0.
    const TRowRange Rows = Log.RowsIn(FFrom, FTo);
    const uint64_t Step = Log.Summary().Step;
    // Fewer rows than RawBelow per device column are drawn scan by scan; more are drawn as
    // per-column envelopes.
    FRaw = static_cast<double>(Rows.Count()) < RawBelow * FDevicePlot.width();
    FClipped = false;
    FInfinityMarks.clear();
    // The segments asked for are capped at four per device column plus two; more breaks than that
    // could not be told apart.
    const std::vector<TTimeSegment> Segments = Log.SegmentsIn(
        FFrom, FTo, MaxSegmentsPerPixel * static_cast<size_t>(FDevicePlot.width()) + 2);
    std::vector<uint64_t> SegmentRows;
    for (const TTimeSegment& Segment : Segments)
        SegmentRows.push_back(Segment.Row);
    if (!FRaw) {
        for (int Channel = 0; Channel < 2; ++Channel)
            if (State.Shown[Channel])
                DrawEnvelope(Log, Channel, Step, SegmentRows);
        PaintEnvelopeBands(FTraces, 0, FBands, State.Shown);
    }
    // Tagging the ratio makes the image's device pixels map one to one onto FDevicePlot when it is
    // drawn at the plot's top left.
    FTraces.setDevicePixelRatio(FRatio);
    Painter.drawImage(FPlot.topLeft(), FTraces);
    if (!FRaw)
        for (int Channel = 0; Channel < 2; ++Channel) {
            if (!State.Shown[Channel])
                continue;
            std::vector<qreal> Above, Below;
            for (size_t X = 0; X < FBands[Channel].size(); ++X) {
                // The centre of device column X in logical coordinates, so the wedges sit over the
                // clipped columns.
                const qreal At = FPlot.left() + (static_cast<qreal>(X) + 0.5) / FRatio;
                if (FBands[Channel][X].Above)
                    Above.push_back(At);
                if (FBands[Channel][X].Below)
                    Below.push_back(At);
            }
            MarkClipped(Painter, Channel, Above, Below);
        }

    // The volt labels are placed at DeviceRow over the ratio, so each label lines up with the grid
    // row drawn into the image.
    DrawVoltAxis(
        Painter, FPlot, Grid,
        [this](double Volts) { return FPlot.top() + DeviceRow(Volts) / FRatio; }, Metrics,
        Colors.Text, FSeparator);
    // The time axis's ticks and labels.
    for (const TTimeTick& Tick : Ticks) {
        const qreal TickX = FPlot.left() + (DeviceColumn(Tick.Time) + 0.5) / FRatio;
        Painter.setPen(Colors.Text);
        const qreal Below = FPlot.bottom() + 1;
        Painter.drawLine(QPointF(TickX, Below), QPointF(TickX, Below + TickLength));
        const qreal Width = Metrics.horizontalAdvance(Tick.Label);
        // The label is centred on its tick but kept inside the widget, so the first and last
        // labels shift inwards rather than getting cut off.
        const qreal LabelX = std::clamp(TickX - Width / 2, 0.0, FSize.width() - Width);
        Painter.drawText(QPointF(LabelX, Below + TickLength + Gap / 2 + Metrics.ascent()),
                         Tick.Label);
    }

    // From here on everything is clipped to the plot, so raw lines running one scan past each edge
    // stop at the frame.
    Painter.setClipRect(FPlot);
    if (FRaw)
        for (int Channel = 0; Channel < 2; ++Channel)
            if (State.Shown[Channel])
                DrawRaw(Log, Painter, Channel, Rows, Step);
    DrawSegmentBreaks(Log, Painter, Segments, Colors.Text);
    DrawInfinityMarks(Painter);

    // The cursors.
    for (int Index = 0; Index < 2; ++Index) {
        if (!State.Cursors[Index])
            continue;
        // Snapped to the centre of a pixel so the dashed 1-pixel line stays sharp.
        const qreal CursorX = std::floor(XOfTime(*State.Cursors[Index])) + 0.5;
        // FPlot.right() is the last pixel inside the plot, so a cursor at the right edge at
        // right() + 1 is still drawn.
        if (CursorX < FPlot.left() || CursorX > FPlot.right() + 1)
            continue;
        QPen Pen(Colors.Text, 0, Qt::DashLine);
        Painter.setPen(Pen);
        Painter.drawLine(QPointF(CursorX, FPlot.top()), QPointF(CursorX, FPlot.bottom()));
        Painter.drawText(QPointF(CursorX + 3, FPlot.top() + Metrics.ascent() + 1),
                         QString::number(Index + 1));
    }
    Painter.restore();
}

int TLogPlotRenderer::DeviceRow(double Volts) const {
    // Off-scale values sit on the edge they passed, so a spike beyond the scale still shows.
    const int Height = FDevicePlot.height();
    // As an example, with High 10, Low 0 and 101 rows: 5 V gives row 50, 12 V gives -20 and so row
    // 0, and -1 V gives 110 and so row 100.
    const double Y = (FScale.High - Volts) / (FScale.High - FScale.Low) * (Height - 1);
    // The negated test also sends NaN to row 0, the top.
    if (!(Y > 0))
        return 0;
    return Y >= Height - 1 ? Height - 1 : static_cast<int>(std::lround(Y));
}

int TLogPlotRenderer::DeviceColumn(int64_t Time) const {
    // Rounds down, and is not clamped: a time outside the span gives a column below 0 or at or
    // past the width, which callers have to check.
    return static_cast<int>(std::floor(static_cast<double>(Time - FFrom) /
                                       static_cast<double>(FTo - FFrom) * FDevicePlot.width()));
}

void TLogPlotRenderer::DrawEnvelope(const TLogFile& Log, int Channel, uint64_t Step,
                                    const std::vector<uint64_t>& SegmentRows) {
    const int Width = FDevicePlot.width();
    const std::vector<TColumn> Columns =
        Log.Envelope(Channel, FFrom, FTo, static_cast<size_t>(Width));
    // Every band is reset to the default first, so columns without rows keep the default band.
    FBands[Channel].assign(static_cast<size_t>(Width), TEnvelopeBand{});
    for (int X = 0; X < Width && X < static_cast<int>(Columns.size()); ++X) {
        const TColumn& Column = Columns[static_cast<size_t>(X)];
        if (Column.Rows.Count() == 0)
            continue;
        // Infinity flags are looked at before the NaN test below, so a column that holds only
        // infinities still gets its wedge.
        for (const bool Top : {true, false})
            if (Top ? Column.PlusInfinite : Column.MinusInfinite)
                FInfinityMarks.push_back({FPlot.left() + (X + 0.5) / FRatio, Channel, Top});
        // A NaN minimum means the column has no finite value, so it gets no band.
        if (std::isnan(Column.Min))
            continue;
        double Low = Column.Min, High = Column.Max;
        // The line from the scan before, unless time broke between them.
        if (Column.Rows.First > 0 && !StartsSegment(SegmentRows, Column.Rows.First)) {
            const TPoint Before = Log.RowAt(Column.Rows.First - 1);
            const TPoint First = Log.RowAt(Column.Rows.First);
            const double Value = Before.Volts[Channel];
            if (std::isfinite(Value) && Joinable(Before.Time, First.Time, Step)) {
                Low = std::min(Low, Value);
                High = std::max(High, Value);
            }
        }
        TEnvelopeBand& Band = FBands[Channel][static_cast<size_t>(X)];
        Band.Top = DeviceRow(High);
        Band.Bottom = DeviceRow(Low);
        // These flags record that the column crossed the fixed scale, since DeviceRow has already
        // pinned both ends to the edges.
        Band.Above = High > FScale.High;
        Band.Below = Low < FScale.Low;
    }
}

void PaintEnvelopeBands(QImage& Image, int Left, const std::vector<TEnvelopeBand> (&Bands)[2],
                        const bool (&Shown)[2]) {
    // Left shifts every band to its column in the image, and Stride is a scan line's length in
    // pixels, since each RGB32 pixel takes four bytes.
    QRgb* const Bits = reinterpret_cast<QRgb*>(Image.bits()) + Left;
    const qsizetype Stride = Image.bytesPerLine() / 4;
    const QRgb Colors[2] = {ChannelColors[0].rgb(), ChannelColors[1].rgb()};
    // A dense A/D 1 would otherwise hide A/D 0 wherever their ranges overlap.
    const QRgb Both = Mix(ChannelColors[0], ChannelColors[1], 0.5).rgb();
    for (int Channel = 0; Channel < 2; ++Channel) {
        if (!Shown[Channel])
            continue;
        for (size_t X = 0; X < Bands[Channel].size(); ++X) {
            const TEnvelopeBand& Band = Bands[Channel][X];
            QRgb* Pixel = Bits + Band.Top * Stride + static_cast<qsizetype>(X);
            for (int Y = Band.Top; Y <= Band.Bottom; ++Y, Pixel += Stride)
                *Pixel = Channel == 1 && *Pixel == Colors[0] ? Both : Colors[Channel];
        }
    }
    // Each channel's outline (a column's extremes) over both bands, A/D 0's last: the shape of
    // each stays whole where the other covers it.
    for (int Channel = 1; Channel >= 0; --Channel) {
        if (!Shown[Channel])
            continue;
        for (size_t X = 0; X < Bands[Channel].size(); ++X) {
            const TEnvelopeBand& Band = Bands[Channel][X];
            // In this pass only bands with Top above Bottom are drawn, while the fill loop above
            // simply skips such bands.
            if (Band.Top > Band.Bottom)
                continue;
            Bits[Band.Top * Stride + static_cast<qsizetype>(X)] = Colors[Channel];
            Bits[Band.Bottom * Stride + static_cast<qsizetype>(X)] = Colors[Channel];
        }
    }
}

void TLogPlotRenderer::MarkClipped(QPainter& Painter, int Channel, const std::vector<qreal>& Above,
                                   const std::vector<qreal>& Below) {
    // A small wedge at the edge, pointing out of the plot, at each place (no closer than
    // MarkSpacing) where values lie beyond the fixed scale: unlike a plateau along the edge, it
    // cannot be taken for the data.
    constexpr qreal Half = 3.5, Depth = 6, MarkSpacing = 10;
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setPen(QPen(FPalette.color(QPalette::Base), 1));
    Painter.setBrush(ChannelColors[Channel]);
    const auto Draw = [&](const std::vector<qreal>& Places, bool Top) {
        // A/D 1's marks half a spacing after A/D 0's, where both lie beyond the same edge.
        qreal Last = -1e9;
        for (const qreal Place : Places) {
            // Channel 1's wedges are shifted by half a spacing, 5 pixels, so where both channels
            // pass the same edge their wedges sit side by side instead of on top of each other.
            const qreal X = Place + Channel * MarkSpacing / 2;
            // A wedge closer than MarkSpacing to the last one drawn on this edge is dropped, so a
            // long clipped stretch gives a row of wedges spaced 10 pixels or more apart.
            if (X - Last < MarkSpacing)
                continue;
            Last = X;
            // The tip sits on the edge and the base lies Depth inside the plot, so the wedge
            // points outwards.
            const qreal Edge = Top ? FPlot.top() : FPlot.bottom() + 1;
            const qreal Inner = Top ? Edge + Depth : Edge - Depth;
            const QPointF Wedge[3] = {{X, Edge}, {X - Half, Inner}, {X + Half, Inner}};
            Painter.drawPolygon(Wedge, 3);
        }
    };
    Draw(Above, true);
    Draw(Below, false);
    Painter.restore();
    // The flag collects over every channel drawn since Render reset it.
    FClipped = FClipped || !Above.empty() || !Below.empty();
}

void TLogPlotRenderer::DrawRaw(const TLogFile& Log, QPainter& Painter, int Channel, TRowRange Rows,
                               uint64_t Step) {
    // One scan either side, so the lines run on to the plot's edges.
    TRowRange Wide = Rows;
    // Widened only where a row exists, so the range never reaches before row 0 or beyond the log's
    // rows.
    if (Wide.First > 0)
        --Wide.First;
    if (Wide.Last < Log.Rows())
        ++Wide.Last;
    const std::vector<TPoint> Points = Log.Points(Wide);
    std::vector<uint64_t> SegmentRows;
    // Segment starts are looked up over the points' own times, including the two extra scans, with
    // at most one start per point.
    if (!Points.empty())
        for (const TTimeSegment& Segment :
             Log.SegmentsIn(Points.front().Time, Points.back().Time + 1, Points.size()))
            SegmentRows.push_back(Segment.Row);
    const double PixelsPerScan =
        Rows.Count() == 0 ? 0
                          : static_cast<double>(FPlot.width()) / static_cast<double>(Rows.Count());
    // Smooth lines once a scan has a few pixels; closer to two scans a pixel, plain 1-pixel
    // lines, many times cheaper to draw and just as legible.
    const bool Smooth = PixelsPerScan >= 4;
    Painter.setRenderHint(QPainter::Antialiasing, Smooth);
    Painter.setPen(QPen(ChannelColors[Channel], Smooth ? 1.3 : 0));
    // Values are clamped 1% of the scale beyond its ends, so an off-scale line runs out past the
    // edge, where the clip hides it, rather than to far-off coordinates.
    const double Margin = 0.01 * (FScale.High - FScale.Low);
    QPolygonF Run;
    std::vector<QPointF> Dots;
    std::vector<qreal> Above, Below;
    const TPoint* Previous = nullptr;
    // Draws the current run and empties it; a run of one scan is drawn as a point so that a lone
    // value stays visible.
    const auto Flush = [&] {
        if (Run.size() > 1)
            Painter.drawPolyline(Run);
        else if (Run.size() == 1)
            Painter.drawPoint(Run.front());
        Run.clear();
    };
    for (size_t I = 0; I < Points.size(); ++I) {
        const TPoint& Point = Points[I];
        const double Value = Point.Volts[Channel];
        // A NaN or INF value ends the run. An infinity inside the span also records a wedge for
        // its edge.
        if (!std::isfinite(Value)) {
            if (std::isinf(Value) && Point.Time >= FFrom && Point.Time < FTo)
                FInfinityMarks.push_back({XOfTime(Point.Time), Channel, Value > 0});
            Flush();
            Previous = nullptr;
            continue;
        }
        if (Previous && (!Joinable(Previous->Time, Point.Time, Step) ||
                         StartsSegment(SegmentRows, Wide.First + I)))
            Flush();
        const QPointF At(XOfTime(Point.Time),
                         YOfVolts(std::clamp(Value, FScale.Low - Margin, FScale.High + Margin)));
        if (Value > FScale.High)
            Above.push_back(At.x());
        else if (Value < FScale.Low)
            Below.push_back(At.x());
        Run << At;
        Previous = &Point;
        // Dots appear only when scans are at least 6 pixels apart, so there is room for the
        // radius-2 circles.
        if (PixelsPerScan >= 6)
            Dots.push_back(At);
    }
    Flush();
    Painter.setBrush(ChannelColors[Channel]);
    for (const QPointF& Dot : Dots)
        Painter.drawEllipse(Dot, 2.0, 2.0);
    Painter.setBrush(Qt::NoBrush);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    MarkClipped(Painter, Channel, Above, Below);
}

void TLogPlotRenderer::DrawSegmentBreaks(const TLogFile& Log, QPainter& Painter,
                                         const std::vector<TTimeSegment>& Segments,
                                         const QColor& Color) {
    QPen Pen(Color, 0, Qt::DotLine);
    Painter.setPen(Pen);
    qreal Last = -1;
    for (const TTimeSegment& Segment : Segments) {
        // A segment starting at row 0 has no row before it to draw a break from.
        if (Segment.Row == 0)
            continue;
        // Halfway between the last row before the step back and the first after it.
        const int64_t Before = Log.RowAt(Segment.Row - 1).Time;
        // Halfway between the last time before the break and the segment's start, with the half
        // taken of the difference. The result is snapped to a pixel centre so the dotted line
        // stays sharp.
        const qreal X = std::floor(XOfTime(Before + (Segment.Start - Before) / 2)) + 0.5;
        // A break within a pixel of the last one drawn is skipped, so crowded breaks do not fill
        // the plot with dots.
        if (X - Last < 1)
            continue;
        Last = X;
        Painter.drawLine(QPointF(X, FPlot.top()), QPointF(X, FPlot.bottom()));
    }
}

void TLogPlotRenderer::DrawInfinityMarks(QPainter& Painter) {
    Painter.setPen(Qt::NoPen);
    // Each channel and each edge tracks its last wedge separately, so marks of one channel do not
    // hide those of another.
    qreal Last[2][2] = {{-10, -10}, {-10, -10}};
    for (const TInfinityMark& Mark : FInfinityMarks) {
        // One wedge for a run of neighbouring columns.
        qreal& Previous = Last[Mark.Channel][Mark.Top ? 1 : 0];
        // Marks less than 6 pixels after the last drawn one merge into it, so a run of
        // neighbouring infinite columns shows as one wedge.
        if (Mark.X - Previous < 6)
            continue;
        Previous = Mark.X;
        Painter.setBrush(ChannelColors[Mark.Channel]);
        const qreal Edge = Mark.Top ? FPlot.top() : FPlot.bottom() + 1;
        // Both wedges reach 6 pixels inward: a top wedge from the top row down, a bottom wedge
        // from the bottom row, Edge - 1, up to Edge - 7.
        const qreal Tip = Mark.Top ? Edge : Edge - 1;
        const qreal Base = Mark.Top ? Edge + 6 : Edge - 7;
        const QPointF Wedge[] = {{Mark.X, Tip}, {Mark.X - 4, Base}, {Mark.X + 4, Base}};
        Painter.drawPolygon(Wedge, 3);
    }
    Painter.setBrush(Qt::NoBrush);
}
