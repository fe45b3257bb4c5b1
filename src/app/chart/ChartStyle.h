#pragma once

// What every chart of the program draws alike, the live pane's and the log viewer's: the
// channels' colours and names, the room around the plot, the grid's colours, numbers with the
// user's decimal symbol, the legend's keys and the volts axis. QtGui only.

#include "chartmodel/ChartScale.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPalette>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

namespace ChartStyle {

inline const QColor ChannelColors[2] = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00)};
inline const char* const ChannelNames[2] = {"A/D 0", "A/D 1"};

// Room around the plot for the axes' labels, in the widget's pixels.
constexpr int TickLength = 4;
constexpr int Gap = 4;
// Grid lines no closer than this, in the widget's pixels.
constexpr int MinVoltGridSpacing = 36;
constexpr int MinTimeGridSpacing = 90;
// The legend's colour swatch before each channel's name.
constexpr int SwatchWidth = 14;

QColor Mix(const QColor& A, const QColor& B, double Share);

// The colours of a chart in a palette.
struct TColors {
    QColor Window, Plot, Text, Grid, Frame;
};
TColors ColorsOf(const QPalette& Palette);

// The decimals a label needs at grid step Step.
int Decimals(double Step);
// Value with as many decimals as Step needs and Separator (a Windows-1252 byte, as in the log)
// as its decimal symbol.
QString Number(double Value, double Step, char Separator);
// A volts axis's label: as Number, or with an exponent where a grid's step is beyond a million
// or below a millionth (a log may hold 1E20), whose fixed digits would fill the axis.
QString VoltsLabel(double Volts, double Step, char Separator);
// Value to Digits significant digits with Separator: fixed decimals from a millionth up to a
// billion, an exponent beyond (a frequency of a span of weeks, a value of 1E20).
QString Significant(double Value, int Digits, char Separator);

// The volts grid of Scale for a plot Height pixels high: the step and its values.
struct TVoltGrid {
    double Step = 5;
    std::vector<double> Values;
};
TVoltGrid VoltGrid(const TVoltScale& Scale, int Height);
// The room left of the plot that the volts labels of Grid need.
int VoltAxisWidth(const TVoltGrid& Grid, const QFontMetricsF& Metrics, char Separator);
// Ticks and labels of the volts axis left of Plot; YOf gives a voltage's y.
void DrawVoltAxis(QPainter& Painter, const QRect& Plot, const TVoltGrid& Grid,
                  const std::function<qreal(double)>& YOf, const QFontMetricsF& Metrics,
                  const QColor& Text, char Separator);

// One channel's legend key, its swatch and name, from X on the line at Baseline; a hidden
// channel's key is drawn faint. Returns the x just after the name.
qreal DrawLegendKey(QPainter& Painter, qreal X, qreal Baseline, const QFontMetricsF& Metrics,
                    int Channel, const QColor& Text, bool Faint = false);
// The width of a channel's key.
qreal LegendKeyWidth(const QFontMetricsF& Metrics, int Channel);

} // namespace ChartStyle
