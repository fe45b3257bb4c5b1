#pragma once

// Draws a frame of the log viewer's plot: any span of a log, from the whole file down to a few
// scans, each frame afresh and at a cost in proportion to the picture's width, never to the
// rows in the span. Wider than about two scans a pixel each channel is a per-pixel-column
// envelope from the reader's pyramid (a single-scan spike shows at every zoom); closer in, the
// scans themselves joined by lines. No line crosses a gap in time or a step backwards of the
// device clock (drawn as a dotted line); +INF and -INF are wedges on the edges, left out of the
// fitted scale. QtGui only, so a benchmark can
// time a frame without a window.

#include "app/viewer/LogTimeAxis.h"
#include "chartmodel/ChartScale.h"
#include "logfile/LogFile.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// One channel's envelope in a device pixel column: its rows in the picture, and whether it went
// beyond the scale. Top > Bottom: nothing there.
struct TEnvelopeBand {
    int Top = 1;
    int Bottom = 0;
    bool Above = false;
    bool Below = false;
};

// Paints the bands of the shown channels into Image, column X of Bands at Left + X: where A/D 1's
// band lies over A/D 0's, half of each, and each channel's outline over both, so that both stay
// visible where they overlap.
void PaintEnvelopeBands(QImage& Image, int Left, const std::vector<TEnvelopeBand> (&Bands)[2],
                        const bool (&Shown)[2]);

// What a frame shows.
struct TPlotState {
    int64_t From = 0; // µs, [From, To)
    int64_t To = 1;
    bool Shown[2] = {true, true};
    // A fixed volts scale; none: fitted to the visible data.
    std::optional<TVoltScale> FixedScale;
    std::optional<int64_t> Cursors[2];
};

class TLogPlotRenderer {
  public:
    // Scans a device pixel below which the scans themselves are drawn.
    static constexpr double RawBelow = 2.0;

    void SetSize(QSize Size, qreal DevicePixelRatio);
    void SetFont(const QFont& Font) { FFont = Font; }
    void SetPalette(const QPalette& Palette) { FPalette = Palette; }
    void SetDecimalSeparator(char Separator) { FSeparator = Separator; }
    TLogTimeAxis& TimeAxis() { return FAxis; }
    const TLogTimeAxis& TimeAxis() const { return FAxis; }

    // Draws the frame with Painter, on a device of the size and pixel ratio set (a widget's
    // backing store, or an image): no picture of its own is kept. Log may be growing on another
    // thread.
    void Render(QPainter& Painter, const TLogFile& Log, const TPlotState& State);
    // The frame as an image of its own, for a file or a test.
    QImage Picture(const TLogFile& Log, const TPlotState& State);

    // Where things are, in the widget's coordinates, as of the last frame.
    QRect PlotRect() const { return FPlot; }
    QSize Size() const { return FSize; }
    TVoltScale Scale() const { return FScale; }
    bool DrewRawPoints() const { return FRaw; }
    // Whether values lay beyond a fixed scale, marked at the plot's edges.
    bool MarkedClippedValues() const { return FClipped; }
    int64_t TimeAtX(qreal X) const;
    qreal XOfTime(int64_t Time) const;
    qreal YOfVolts(double Volts) const;
    double VoltsAtY(qreal Y) const;
    // Which channel's legend key is at Point, -1 for none.
    int LegendKeyAt(QPoint Point) const;

  private:
    void Layout(const TLogFile& Log, const TPlotState& State);
    // Finds each pixel column's band of a channel's envelope.
    void DrawEnvelope(const TLogFile& Log, int Channel, uint64_t Step,
                      const std::vector<uint64_t>& SegmentRows);
    // Marks where a channel's values lie beyond the scale, at the x of each.
    void MarkClipped(QPainter& Painter, int Channel, const std::vector<qreal>& Above,
                     const std::vector<qreal>& Below);
    // Where a voltage and a time fall in the plot's device pixels, from its top and left.
    int DeviceRow(double Volts) const;
    int DeviceColumn(int64_t Time) const;
    void DrawRaw(const TLogFile& Log, QPainter& Painter, int Channel, TRowRange Rows,
                 uint64_t Step);
    // Where the device clock went back (a new segment of the time line): a dotted line between
    // the two rows, which no trace crosses.
    void DrawSegmentBreaks(const TLogFile& Log, QPainter& Painter,
                           const std::vector<TTimeSegment>& Segments, const QColor& Color);
    // A small wedge on the plot's top (+INF) or bottom (-INF) edge at X: a value that no scale
    // holds, left out of the fit.
    void DrawInfinityMarks(QPainter& Painter);

    QSize FSize{640, 400};
    qreal FRatio = 1;
    QFont FFont;
    QPalette FPalette;
    char FSeparator = '.';
    TLogTimeAxis FAxis;

    QImage FTraces; // the plot's inside, reused from frame to frame
    QRect FPlot;
    QRect FDevicePlot; // the plot in the picture's pixels
    QRectF FLegendKeys[2];
    int64_t FFrom = 0, FTo = 1;
    TVoltScale FScale;
    bool FRaw = false;
    bool FClipped = false;
    std::vector<TEnvelopeBand> FBands[2];
    // This frame's infinite values to mark: x in the widget, channel, on the top edge.
    struct TInfinityMark {
        qreal X;
        int Channel;
        bool Top;
    };
    std::vector<TInfinityMark> FInfinityMarks;
};
