#include "app/chart/ChartRenderer.h"

#include "app/chart/ChartStyle.h"
#include "core/NumberFormat.h"
#include "core/Windows1252.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace ChartStyle;

// The room for a legend value: the widest a reading of the device's ranges can be.
qreal LegendValueWidth(const QFontMetricsF& Metrics) {
    return Metrics.horizontalAdvance(QStringLiteral("-10.000V")) + 2 * Gap;
}

// The legend's width from its first swatch to the end of its last value's room.
qreal LegendSpan(const QFontMetricsF& Metrics) {
    qreal Span = 0;
    for (const char* Name : TChartRenderer::ChannelNames)
        Span += SwatchWidth + Gap + Metrics.horizontalAdvance(QLatin1String(Name)) + Gap +
                LegendValueWidth(Metrics) + 2 * Gap;
    return Span - 2 * Gap;
}

} // namespace

TChartRenderer::TChartRenderer() {
    FScale = RangesScale(FRanges[0], FRanges[1]);
}

void TChartRenderer::SetSize(QSize Size, qreal DevicePixelRatio) {
    if (Size == FSize && DevicePixelRatio == FDevicePixelRatio)
        return;
    FSize = Size;
    FDevicePixelRatio = DevicePixelRatio;
    FLayoutDirty = true;
}

void TChartRenderer::SetFont(const QFont& Font) {
    FFont = Font;
    FGlyphs.reset();
    FLayoutDirty = true;
}

void TChartRenderer::SetPalette(const QPalette& Palette) {
    FPalette = Palette;
    FLayoutDirty = true;
}

void TChartRenderer::SetSpanSeconds(int Seconds) {
    if (Seconds == FSpanSeconds)
        return;
    FSpanSeconds = Seconds;
    FLayoutDirty = true;
    FColumnsDirty = true;
}

void TChartRenderer::SetRanges(int RangeCode0, int RangeCode1) {
    if (RangeCode0 == FRanges[0] && RangeCode1 == FRanges[1])
        return;
    FRanges[0] = RangeCode0;
    FRanges[1] = RangeCode1;
    if (!FFit) {
        FScale = RangesScale(RangeCode0, RangeCode1);
        FLayoutDirty = true;
    }
}

void TChartRenderer::SetFit(bool Fit) {
    if (Fit == FFit)
        return;
    FFit = Fit;
    // Fitting starts from the ranges' scale and fits it to the data on the next frame, whether or
    // not the ranges' scale would still serve: the user asked for the data's own scale.
    FScale = RangesScale(FRanges[0], FRanges[1]);
    FFitPending = Fit;
    FLayoutDirty = true;
}

void TChartRenderer::SetDecimalSeparator(char Separator) {
    if (Separator == FDecimalSeparator)
        return;
    FDecimalSeparator = Separator;
    FLayoutDirty = true;
}

void TChartRenderer::Restart() {
    FColumnsDirty = true;
    if (FFit) {
        FScale = RangesScale(FRanges[0], FRanges[1]);
        FFitPending = true;
    }
    FLayoutDirty = true;
}

int TChartRenderer::RingX(int64_t Column) const {
    const int64_t X = Column % FRingWidth;
    return static_cast<int>(X < 0 ? X + FRingWidth : X);
}

int TChartRenderer::Row(float Volts) const {
    // Off-scale values sit on the edge they passed, so a spike beyond the scale still shows.
    const double Share = (FScale.High - Volts) / (FScale.High - FScale.Low);
    const double Y = Share * (FRingHeight - 1);
    if (!(Y > 0))
        return 0;
    if (Y >= FRingHeight - 1)
        return FRingHeight - 1;
    return static_cast<int>(std::lround(Y));
}

qreal TChartRenderer::ColumnX(int64_t Column) const {
    return FPlotRect.left() + (FRingWidth - 1 - (FRightColumn - Column)) / FDevicePixelRatio;
}

qreal TChartRenderer::VoltsY(double Volts) const {
    return FPlotRect.top() + Row(static_cast<float>(Volts)) / FDevicePixelRatio;
}

QString TChartRenderer::SecondsLabel(double Seconds, double Step) const {
    return Number(Seconds == 0 ? 0.0 : -Seconds, Step, FDecimalSeparator) + QStringLiteral(" s");
}

QString TChartRenderer::LegendValue(int Channel) const {
    if (!FLegendVolts)
        return QString();
    return QString::fromStdString(
               Windows1252ToUtf8(FormatFixed3((*FLegendVolts)[Channel], FDecimalSeparator))) +
           QLatin1Char('V');
}

void TChartRenderer::Relayout() {
    const QFontMetricsF Metrics(FFont);
    const int TextHeight = static_cast<int>(std::ceil(Metrics.height()));
    const int Width = std::max(FSize.width(), 1), Height = std::max(FSize.height(), 1);
    FLegendRect = QRect(0, 0, Width, TextHeight + 2 * Gap);
    const int Top = FLegendRect.bottom() + 1 + 1; // below the legend and the frame
    const int Bottom = Height - (TextHeight + Gap + TickLength) - 1;
    const int PlotHeight = std::max(8, Bottom - Top);

    FVoltGrid = VoltGrid(FScale, PlotHeight);
    const int Left = VoltAxisWidth(FVoltGrid, Metrics, FDecimalSeparator);
    const int Right =
        static_cast<int>(std::ceil(Metrics.horizontalAdvance(SecondsLabel(0, 1)) / 2)) + Gap;
    FPlotRect = QRect(Left, Top, std::max(8, Width - Left - Right), PlotHeight);

    const int RingWidth =
        std::max(1, static_cast<int>(std::lround(FPlotRect.width() * FDevicePixelRatio)));
    const int RingHeight =
        std::max(2, static_cast<int>(std::lround(FPlotRect.height() * FDevicePixelRatio)));
    const TColumnGrid Grid{FSpanSeconds * TChartTrace::TicksPerSecond, RingWidth};
    if (RingWidth != FRingWidth || RingHeight != FRingHeight || Grid.Span != FGrid.Span) {
        FRingWidth = RingWidth;
        FRingHeight = RingHeight;
        FGrid = Grid;
        FRing = QImage(FRingWidth, FRingHeight, QImage::Format_RGB32);
        FColumns.assign(static_cast<size_t>(FRingWidth), TChartColumn{});
        FReach.assign(static_cast<size_t>(FRingWidth), {std::numeric_limits<float>::infinity(),
                                                        -std::numeric_limits<float>::infinity()});
        FColumnsDirty = true;
    }
    FRingDirty = true;

    const TColors Colors = ColorsOf(FPalette);
    FPlotColor = Colors.Plot;
    FTextColor = Colors.Text;
    FGridColor = Colors.Grid;
    FTimeGridColor = FTextColor;
    FTimeGridColor.setAlphaF(0.12f);
    // What the grid's colour makes of each level of each colour channel.
    const int Alpha = FTimeGridColor.alpha();
    const int Tint[3] = {FTimeGridColor.red(), FTimeGridColor.green(), FTimeGridColor.blue()};
    for (int Channel = 0; Channel < 3; ++Channel)
        for (int Level = 0; Level < 256; ++Level)
            FTint[Channel][Level] =
                static_cast<uint8_t>((Level * (255 - Alpha) + Tint[Channel] * Alpha + 127) / 255);
    FStrip.assign(static_cast<size_t>(FRingHeight), FPlotColor.rgb());
    for (const double Volts : FVoltGrid.Values)
        FStrip[static_cast<size_t>(Row(static_cast<float>(Volts)))] = FGridColor.rgb();

    FTimeStep = NiceStep(FSpanSeconds, std::max(2, FPlotRect.width() / MinTimeGridSpacing));
    FTimeGridX.clear();
    for (int I = 0; I * FTimeStep <= FSpanSeconds * (1 + 1e-9); ++I)
        if (const long X = TimeGridColumn(I * FTimeStep); X >= 0)
            FTimeGridX.push_back(static_cast<qreal>(X));

    // The legend: a swatch and the name of each channel, then its latest value. It starts above
    // the plot's left edge where there is room, further left in a narrow chart.
    FLegendValueWidth = LegendValueWidth(Metrics);
    FLegendLeft =
        std::max<qreal>(Gap, std::min<qreal>(FPlotRect.left(), Width - LegendSpan(Metrics)));
    qreal X = FLegendLeft;
    for (int Channel = 0; Channel < 2; ++Channel) {
        X += LegendKeyWidth(Metrics, Channel) + Gap;
        FLegendValueX[Channel] = X;
        X += FLegendValueWidth + 2 * Gap;
    }
    FLegendBaseline = Gap + Metrics.ascent();
    if (!FGlyphs)
        FGlyphs = std::make_unique<TGlyphText>(FFont);
    FLayoutDirty = false;
}

long TChartRenderer::TimeGridColumn(double Seconds) const {
    // Counted from the right edge, where the newest scan is: -1 for the span's far end.
    return FRingWidth - 1 - std::lround(Seconds / FSpanSeconds * FRingWidth);
}

QRect TChartRenderer::LegendValueRect(int Channel) const {
    return QRectF(FLegendValueX[Channel], FLegendRect.top(), FLegendValueWidth,
                  FLegendRect.height())
        .toAlignedRect();
}

QRect TChartRenderer::LegendExtent() const {
    return QRectF(FLegendLeft, FLegendRect.top(),
                  FLegendValueX[1] + FLegendValueWidth - FLegendLeft, FLegendRect.height())
        .toAlignedRect();
}

int TChartRenderer::LegendWidth(const QFont& Font) {
    return static_cast<int>(std::ceil(Gap + LegendSpan(QFontMetricsF(Font))));
}

void TChartRenderer::DrawBackground() {
    const qreal Ratio = FDevicePixelRatio;
    FBackground = QImage(FSize * Ratio, QImage::Format_ARGB32_Premultiplied);
    FBackground.setDevicePixelRatio(Ratio);
    FBackground.fill(FPalette.color(QPalette::Window));
    QPainter Painter(&FBackground);
    Painter.setFont(FFont);
    const QFontMetricsF Metrics(FFont);

    // The legend's swatches and names.
    qreal X = FLegendLeft;
    for (int Channel = 0; Channel < 2; ++Channel) {
        DrawLegendKey(Painter, X, FLegendBaseline, Metrics, Channel, FTextColor);
        X = FLegendValueX[Channel] + FLegendValueWidth + 2 * Gap;
    }

    // The frame, the plot's own colour beneath the ring, the ticks and the labels.
    Painter.setPen(ColorsOf(FPalette).Frame);
    Painter.drawRect(FPlotRect.adjusted(-1, -1, 0, 0));
    Painter.fillRect(FPlotRect, FPlotColor);
    DrawVoltAxis(
        Painter, FPlotRect, FVoltGrid, [this](double Volts) { return VoltsY(Volts); }, Metrics,
        FTextColor, FDecimalSeparator);
    Painter.setPen(FTextColor);
    for (int I = 0; I * FTimeStep <= FSpanSeconds * (1 + 1e-9); ++I) {
        // The tick of the span's far end sits on the plot's left edge.
        const long X = std::max(0L, TimeGridColumn(I * FTimeStep));
        const qreal GridX = FPlotRect.left() + (X + 0.5) / Ratio;
        const qreal Top = FPlotRect.bottom() + 1;
        Painter.drawLine(QPointF(GridX, Top), QPointF(GridX, Top + TickLength));
        const QString Label = SecondsLabel(I * FTimeStep, FTimeStep);
        const qreal Width = Metrics.horizontalAdvance(Label);
        const qreal LabelX = std::clamp(GridX - Width / 2, 0.0, FSize.width() - Width);
        Painter.drawText(QPointF(LabelX, Top + TickLength + Gap / 2 + Metrics.ascent()), Label);
    }
}

void TChartRenderer::ComputeRange(const TChartTrace& Trace, int64_t First, int64_t Last) {
    FComputed.resize(static_cast<size_t>(Last - First + 1));
    ComputeColumns(Trace, FGrid, First, FComputed, FUntil);
    for (int64_t K = First; K <= Last; ++K) {
        const TChartColumn& Column = FComputed[static_cast<size_t>(K - First)];
        Cached(K) = Column;
        // The voltages the column's strokes reach, joins included.
        float Low = std::numeric_limits<float>::infinity(), High = -Low;
        for (const TColumnEnvelope& Envelope : Column.Channels)
            if (Envelope.Count > 0) {
                Low = std::min({Low, Envelope.Min, Envelope.Joined ? Envelope.JoinValue : Low});
                High = std::max({High, Envelope.Max, Envelope.Joined ? Envelope.JoinValue : High});
            }
        FReach[static_cast<size_t>(RingX(K))] = {Low, High};
    }
}

void TChartRenderer::ClearColumn(int64_t Column) {
    QRgb* Bits = reinterpret_cast<QRgb*>(FRing.bits());
    const qsizetype Stride = FRing.bytesPerLine() / 4;
    const int X = RingX(Column);
    for (int Y = 0; Y < FRingHeight; ++Y)
        Bits[Y * Stride + X] = FStrip[static_cast<size_t>(Y)];
}

void TChartRenderer::DrawLine(int64_t Column0, int Row0, int64_t Column1, int Row1, QRgb Color,
                              int64_t ClipFirst, int64_t ClipLast) {
    // Column by column, each column taking the rows the line crosses within it: the same pixels
    // whichever columns are drawn, so a partial redraw matches a full one.
    QRgb* Bits = reinterpret_cast<QRgb*>(FRing.bits());
    const qsizetype Stride = FRing.bytesPerLine() / 4;
    const double Columns = static_cast<double>(Column1 - Column0);
    const double Rise = Row1 - Row0;
    for (int64_t K = std::max(Column0, ClipFirst); K <= std::min(Column1, ClipLast); ++K) {
        const double From = std::max(K - 0.5, static_cast<double>(Column0)) - Column0;
        const double To = std::min(K + 0.5, static_cast<double>(Column1)) - Column0;
        const double YFrom = Row0 + Rise * From / Columns, YTo = Row0 + Rise * To / Columns;
        const int Top = static_cast<int>(std::lround(std::min(YFrom, YTo)));
        const int Bottom = static_cast<int>(std::lround(std::max(YFrom, YTo)));
        const int X = RingX(K);
        for (int Y = Top; Y <= Bottom; ++Y)
            Bits[Y * Stride + X] = Color;
    }
}

void TChartRenderer::DrawColumn(int64_t Column, int Channel, int64_t ClipFirst, int64_t ClipLast) {
    const TColumnEnvelope& Envelope = Cached(Column).Channels[Channel];
    if (Envelope.Count == 0)
        return;
    const QRgb Color = ChannelColors[Channel].rgb();
    const int Top = Row(Envelope.Max), Bottom = Row(Envelope.Min);
    // The line from the scan before, half of it in its column when that is the one before: so a
    // spike's top stays in the spike's own column.
    if (Envelope.Joined && Envelope.JoinColumn < Column)
        DrawLine(Envelope.JoinColumn, Row(Envelope.JoinValue), Column, Row(Envelope.First), Color,
                 ClipFirst, ClipLast);
    QRgb* Bits = reinterpret_cast<QRgb*>(FRing.bits());
    const qsizetype Stride = FRing.bytesPerLine() / 4;
    const int X = RingX(Column);
    for (int Y = Top; Y <= Bottom; ++Y)
        Bits[Y * Stride + X] = Color;
}

void TChartRenderer::DrawRange(int64_t First, int64_t Last) {
    for (int64_t K = First; K <= Last; ++K)
        ClearColumn(K);
    // Channel 1 over channel 0 wherever they cross, in every column alike.
    for (int Channel = 0; Channel < 2; ++Channel)
        for (int64_t K = First; K <= Last; ++K)
            DrawColumn(K, Channel, First, Last);
}

std::pair<int, int> TChartRenderer::TracedRows() const {
    // Found in volts, then made rows: a higher voltage is a higher row (a smaller number).
    float Low = std::numeric_limits<float>::infinity(), High = -Low;
    for (const auto& [ColumnLow, ColumnHigh] : FReach) {
        Low = std::min(Low, ColumnLow);
        High = std::max(High, ColumnHigh);
    }
    if (!(Low <= High))
        return {FRingHeight, -1};
    return {Row(High), Row(Low)};
}

bool TChartRenderer::Refit() {
    float Min = std::numeric_limits<float>::infinity(), Max = -Min;
    for (const TChartColumn& Column : FColumns)
        for (const TColumnEnvelope& Envelope : Column.Channels)
            if (Envelope.Count > 0) {
                if (std::isfinite(Envelope.Min))
                    Min = std::min(Min, Envelope.Min);
                if (std::isfinite(Envelope.Max))
                    Max = std::max(Max, Envelope.Max);
            }
    if (!(Min <= Max))
        return false;
    const int Steps = std::max(2, FPlotRect.height() / MinVoltGridSpacing);
    if (!FFitPending && FitStillServes(FScale, Min, Max, Steps))
        return false;
    FFitPending = false;
    FScale = FitScale(Min, Max, Steps);
    return true;
}

QRegion TChartRenderer::Advance(const TChartTrace& Trace, int64_t RightTime) {
    QRegion Changed;
    if (FSize.isEmpty())
        return Changed;
    if (FLayoutDirty) {
        Relayout();
        DrawBackground();
        Changed += QRect(QPoint(0, 0), FSize);
    }
    FUntil = RightTime;
    const int64_t NewRight = FGrid.ColumnOf(RightTime);
    if (!FDrawn || NewRight < FRightColumn || NewRight - FRightColumn >= FRingWidth)
        FColumnsDirty = true;

    const int64_t Previous = FRightColumn;
    FRightColumn = NewRight;
    const int64_t Left = NewRight - FRingWidth + 1;
    if (FColumnsDirty) {
        ComputeRange(Trace, Left, NewRight);
    } else {
        // The column that was still filling, and the new ones; the ring slots of the columns
        // that scrolled out take the new ones.
        ComputeRange(Trace, Previous, NewRight);
    }
    // The cache now holds every column on screen, which is what a fit looks at. A new scale may
    // take another width for its labels, and so another grid.
    if (FFit && Refit()) {
        Relayout();
        DrawBackground();
        Changed += QRect(QPoint(0, 0), FSize);
        if (FColumnsDirty) {
            FRightColumn = FGrid.ColumnOf(RightTime);
            ComputeRange(Trace, FRightColumn - FRingWidth + 1, FRightColumn);
        }
    }
    const auto [OldTop, OldBottom] = FTracedRows;
    if (FColumnsDirty || FRingDirty) {
        DrawRange(FRightColumn - FRingWidth + 1, FRightColumn);
        FTracedRows = TracedRows();
        Changed += FPlotRect;
    } else {
        DrawRange(Previous, NewRight);
        FTracedRows = TracedRows();
        if (NewRight != Previous) {
            // Everything moved left; but rows that hold no trace before or after hold only the
            // background and the voltage grid, the same in every column, and stay as they are.
            const int Top = std::min(OldTop, FTracedRows.first);
            const int Bottom = std::max(OldBottom, FTracedRows.second);
            if (Top <= Bottom)
                Changed += QRectF(FPlotRect.left(), FPlotRect.top() + Top / FDevicePixelRatio,
                                  FPlotRect.width(), (Bottom - Top + 1) / FDevicePixelRatio)
                               .toAlignedRect();
        } else {
            Changed +=
                QRectF(ColumnX(NewRight), FPlotRect.top(), 1, FPlotRect.height()).toAlignedRect();
        }
    }
    FColumnsDirty = FRingDirty = false;
    FDrawn = true;
    return Changed + LayLegend(Changed);
}

QRegion TChartRenderer::SetLegend(const std::optional<std::array<double, 2>>& Volts) {
    FLegendVolts = Volts;
    if (FLayoutDirty || !FGlyphs) {
        // Drawn with everything else on the next Advance, which lays them out afresh.
        for (int Channel = 0; Channel < 2; ++Channel)
            FLegendTexts[Channel] = LegendValue(Channel);
        return QRegion();
    }
    return LayLegend(QRegion());
}

QRegion TChartRenderer::LayLegend(const QRegion& Redrawn) {
    QRegion Changed;
    for (int Channel = 0; Channel < 2; ++Channel) {
        const QString Text = LegendValue(Channel);
        if (Text != FLegendTexts[Channel] || Redrawn.intersects(LegendValueRect(Channel))) {
            FLegendTexts[Channel] = Text;
            FGlyphs->Layout(Text);
            FGlyphs->Run(FLegendRuns[Channel]);
            Changed += LegendValueRect(Channel);
        }
    }
    return Changed;
}

void TChartRenderer::Paint(QPainter& Painter, const QRect& Exposed) {
    if (FBackground.isNull())
        return;
    const qreal Ratio = FDevicePixelRatio;
    const QRect Area = Exposed & QRect(QPoint(0, 0), FSize);
    const bool Plot = Area.intersects(FPlotRect);
    if (Plot)
        TintTimeGrid(true, Area);
    // In bands of fewer rows than Qt's raster engine hands to its thread pool: for pictures this
    // size, waking the pool's threads for every blit costs more than the copying itself.
    const int BandRows = std::max(1, static_cast<int>(MaxBandRows / Ratio));
    for (int Top = Area.top(); Top <= Area.bottom(); Top += BandRows)
        PaintBand(Painter, Area & QRect(Area.left(), Top, Area.width(), BandRows));
    if (Plot)
        TintTimeGrid(false, Area);

    Painter.setPen(FTextColor);
    for (int Channel = 0; Channel < 2; ++Channel)
        if (Area.intersects(LegendValueRect(Channel)) && !FLegendTexts[Channel].isEmpty())
            Painter.drawGlyphRun(QPointF(FLegendValueX[Channel], FLegendBaseline),
                                 FLegendRuns[Channel]);
}

void TChartRenderer::TintTimeGrid(bool On, const QRect& Area) {
    // The grid stays where it is on screen while the ring turns beneath it, so it is laid into
    // whichever columns are under it at the moment of painting, and taken out afterwards; only
    // where it is painted.
    const qreal Ratio = FDevicePixelRatio;
    const int FromRow = std::max(0, static_cast<int>((Area.top() - FPlotRect.top()) * Ratio));
    const int ToRow = std::min(
        FRingHeight, static_cast<int>(std::ceil((Area.bottom() + 1 - FPlotRect.top()) * Ratio)));
    if (FromRow >= ToRow)
        return;
    QRgb* Bits = reinterpret_cast<QRgb*>(FRing.bits());
    const qsizetype Stride = FRing.bytesPerLine() / 4;
    FUntinted.resize(FTimeGridX.size() * static_cast<size_t>(FRingHeight));
    for (size_t Line = 0; Line < FTimeGridX.size(); ++Line) {
        const qreal ScreenX = FPlotRect.left() + FTimeGridX[Line] / Ratio;
        if (ScreenX < Area.left() || ScreenX >= Area.right() + 1)
            continue;
        const int X = RingX(FRightColumn - FRingWidth + 1 + static_cast<int64_t>(FTimeGridX[Line]));
        QRgb* Saved = FUntinted.data() + Line * static_cast<size_t>(FRingHeight);
        for (int Y = FromRow; Y < ToRow; ++Y) {
            QRgb& Pixel = Bits[Y * Stride + X];
            if (On) {
                Saved[Y] = Pixel;
                Pixel =
                    qRgb(FTint[0][qRed(Pixel)], FTint[1][qGreen(Pixel)], FTint[2][qBlue(Pixel)]);
            } else {
                Pixel = Saved[Y];
            }
        }
    }
}

void TChartRenderer::PaintBand(QPainter& Painter, const QRect& Band) const {
    const qreal Ratio = FDevicePixelRatio;
    const QRect Plot = Band & FPlotRect;
    // The background where the band leaves the plot: left, right, or the whole band.
    const auto Background = [&](const QRect& Part) {
        if (Part.isEmpty())
            return;
        Painter.drawImage(QRectF(Part), FBackground,
                          QRectF(Part.x() * Ratio, Part.y() * Ratio, Part.width() * Ratio,
                                 Part.height() * Ratio));
    };
    if (Plot.isEmpty()) {
        Background(Band);
        return;
    }
    Background(QRect(QPoint(Band.left(), Band.top()), QPoint(Band.right(), Plot.top() - 1)));
    Background(QRect(QPoint(Band.left(), Plot.bottom() + 1), QPoint(Band.right(), Band.bottom())));
    Background(QRect(QPoint(Band.left(), Plot.top()), QPoint(Plot.left() - 1, Plot.bottom())));
    Background(QRect(QPoint(Plot.right() + 1, Plot.top()), QPoint(Band.right(), Plot.bottom())));

    // The ring's columns from the leftmost one on screen to its end, then from its start: in
    // ring coordinates, plot column X shows ring column (Split + X) mod width.
    const int Split = RingX(FRightColumn - FRingWidth + 1);
    const qreal RowTop = (Plot.top() - FPlotRect.top()) * Ratio;
    const qreal Rows = Plot.height() * Ratio;
    const qreal First = (Plot.left() - FPlotRect.left()) * Ratio;
    const qreal Last = (Plot.right() + 1 - FPlotRect.left()) * Ratio; // exclusive
    const auto Piece = [&](qreal From, qreal To, qreal RingFrom) {
        if (To <= From)
            return;
        Painter.drawImage(
            QRectF(FPlotRect.left() + From / Ratio, Plot.top(), (To - From) / Ratio, Plot.height()),
            FRing, QRectF(RingFrom, RowTop, To - From, Rows));
    };
    const qreal Wrap = FRingWidth - Split; // plot column where the ring starts over
    Piece(First, std::min(Last, Wrap), Split + First);
    Piece(std::max(First, Wrap), Last, std::max(First, Wrap) - Wrap);
}
