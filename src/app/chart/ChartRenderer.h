#pragma once

// Draws a strip chart of a trace the way strip charts stay cheap. The picture of the traces is an
// image used as a ring of pixel columns: absolute column K of the grid always lives in image
// column K mod width, so when time moves on, the existing columns stay where they are and only
// the new ones (and the one that was still filling) are computed and drawn; painting puts the
// ring's two halves side by side. Axes, labels and the legend's names are drawn once into a
// background image, again only when the size, span, scale or font change.
//
// Everything is in the widget's coordinates except the ring, which has one column per device
// pixel. QtGui only: no widget is needed to draw a frame, so a benchmark can time one.

#include "app/GlyphText.h"
#include "app/chart/ChartStyle.h"
#include "chartmodel/ChartColumns.h"
#include "chartmodel/ChartScale.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRegion>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

class TChartRenderer {
  public:
    static constexpr int FramesPerSecond = 30;
    static constexpr const QColor (&ChannelColors)[2] = ChartStyle::ChannelColors;
    static constexpr const char* const (&ChannelNames)[2] = ChartStyle::ChannelNames;

    TChartRenderer();

    // What the picture depends on; each change redraws what it must on the next Advance.
    void SetSize(QSize Size, qreal DevicePixelRatio);
    void SetFont(const QFont& Font);
    void SetPalette(const QPalette& Palette);
    void SetSpanSeconds(int Seconds);
    void SetRanges(int RangeCode0, int RangeCode1);
    void SetFit(bool Fit);
    void SetDecimalSeparator(char Separator);
    // Forgets the columns drawn so far: the trace started anew.
    void Restart();

    // Brings the picture up to the trace's state with the right edge at RightTime (chart time;
    // the newest scan's, or a frozen one, after which no scan is drawn). Returns the part of the
    // widget that changed. Draws only the columns that are new or were still filling, unless
    // something above changed.
    QRegion Advance(const TChartTrace& Trace, int64_t RightTime);
    // The legend's values of both channels, none for an empty legend. They change apart from the
    // frames, as often as the readings come: returns the part of the widget that changed, empty
    // while a new layout is due, when the next Advance draws them.
    QRegion SetLegend(const std::optional<std::array<double, 2>>& Volts);
    // Whether the next Advance lays the picture out afresh (size, font, scale, decimal symbol).
    bool LayoutDue() const { return FLayoutDirty; }
    // Paints the picture as of the last Advance; the painter clips to what needs painting.
    void Paint(QPainter& Painter, const QRect& Exposed);

    // Where things are, for the view and for tests: the plot area, the x of an absolute column
    // (in the widget's coordinates), the y of a voltage, the current scale and grid.
    QRect PlotRect() const { return FPlotRect; }
    qreal ColumnX(int64_t Column) const;
    qreal VoltsY(double Volts) const;
    int64_t RightColumn() const { return FRightColumn; }
    const TColumnGrid& Grid() const { return FGrid; }
    TVoltScale Scale() const { return FScale; }
    int SpanSeconds() const { return FSpanSeconds; }
    // The value the legend shows for a channel, as drawn; empty while it shows none.
    const QString& LegendText(int Channel) const { return FLegendTexts[Channel]; }
    // Everything the legend draws (swatches, names and values), in the widget's coordinates.
    QRect LegendExtent() const;
    // The narrowest width that shows the whole legend in Font.
    static int LegendWidth(const QFont& Font);

  private:
    // Rows of one blit: Qt's raster engine spreads larger ones over its thread pool.
    static constexpr int MaxBandRows = 64;

    void PaintBand(QPainter& Painter, const QRect& Band) const;
    // Lays the time grid into the ring's columns that are at its places in Area now, or takes it
    // out again: the ring then goes to the screen in plain copies.
    void TintTimeGrid(bool On, const QRect& Area);
    void Relayout();
    void DrawBackground();
    void ComputeRange(const TChartTrace& Trace, int64_t First, int64_t Last);
    void DrawRange(int64_t First, int64_t Last);
    void DrawColumn(int64_t Column, int Channel, int64_t ClipFirst, int64_t ClipLast);
    void DrawLine(int64_t Column0, int Row0, int64_t Column1, int Row1, QRgb Color,
                  int64_t ClipFirst, int64_t ClipLast);
    void ClearColumn(int64_t Column);
    bool Refit();
    // The rows of the ring that the traces on screen reach, top first; empty (top below bottom)
    // when there are none.
    std::pair<int, int> TracedRows() const;
    int Row(float Volts) const;
    int RingX(int64_t Column) const;
    TChartColumn& Cached(int64_t Column) { return FColumns[static_cast<size_t>(RingX(Column))]; }
    // A channel's legend value as text, empty while the legend shows none.
    QString LegendValue(int Channel) const;
    QRect LegendValueRect(int Channel) const;
    // Lays out the values' texts that changed, and those in Redrawn; returns where they are.
    QRegion LayLegend(const QRegion& Redrawn);
    // The ring column, from the plot's left edge, of the time that many seconds before the
    // newest scan.
    long TimeGridColumn(double Seconds) const;
    QString SecondsLabel(double Seconds, double Step) const;

    // Inputs.
    QSize FSize;
    qreal FDevicePixelRatio = 1;
    QFont FFont;
    QPalette FPalette;
    int FSpanSeconds = 10;
    int FRanges[2] = {1, 1};
    bool FFit = false;
    bool FFitPending = false; // the next frame fits the scale to the data afresh
    char FDecimalSeparator = '.';

    // What must be redone on the next Advance.
    bool FLayoutDirty = true;  // sizes, background, scale
    bool FColumnsDirty = true; // every column from the trace
    bool FRingDirty = true;    // every column from the cache

    // Layout.
    QRect FPlotRect;
    int FRingWidth = 0, FRingHeight = 0; // device pixels
    TColumnGrid FGrid;
    TVoltScale FScale;
    ChartStyle::TVoltGrid FVoltGrid;
    double FTimeStep = 1;          // seconds between time grid lines
    std::vector<qreal> FTimeGridX; // device x within the plot of each time grid line
    std::vector<QRgb> FUntinted;   // the ring's columns under the time grid while it is laid in
    uint8_t FTint[3][256] = {};    // red, green, blue levels under the time grid
    QRect FLegendRect;
    qreal FLegendLeft = 0;
    qreal FLegendValueX[2] = {0, 0};
    qreal FLegendValueWidth = 0;
    qreal FLegendBaseline = 0;
    QColor FGridColor, FTimeGridColor, FTextColor, FPlotColor;

    // Pictures.
    QImage FBackground;
    QImage FRing;
    std::vector<QRgb> FStrip;           // an empty column: plot colour with the horizontal grid
    std::vector<TChartColumn> FColumns; // by ring slot
    std::vector<std::pair<float, float>> FReach; // by ring slot: the volts its strokes reach
    std::vector<TChartColumn> FComputed;         // columns in order, as ComputeColumns fills them
    int64_t FRightColumn = 0;
    int64_t FUntil = 0; // the scans after this chart time are not drawn
    std::pair<int, int> FTracedRows{0, -1};
    bool FDrawn = false;
    std::optional<std::array<double, 2>> FLegendVolts;
    QString FLegendTexts[2];
    QGlyphRun FLegendRuns[2];
    std::unique_ptr<TGlyphText> FGlyphs;
};
