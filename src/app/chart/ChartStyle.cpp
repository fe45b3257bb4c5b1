/*
 * Shared chart drawing helpers: colours derived from a palette, number text with a chosen decimal
 * symbol, the volts axis's grid, width and ticks, and legend keys. All number text passes through
 * WithSeparator. One VoltGrid result should go to both VoltAxisWidth and DrawVoltAxis, with the
 * same separator, so the room reserved left of the plot fits the labels drawn there.
 */
#include "app/chart/ChartStyle.h"

#include "core/Windows1252.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ChartStyle {

// Blends each component linearly, Share 0 giving A and 1 giving B; alpha is not blended, so the
// result is opaque.
QColor Mix(const QColor& A, const QColor& B, double Share) {
    return QColor::fromRgbF(static_cast<float>(A.redF() * (1 - Share) + B.redF() * Share),
                            static_cast<float>(A.greenF() * (1 - Share) + B.greenF() * Share),
                            static_cast<float>(A.blueF() * (1 - Share) + B.blueF() * Share));
}

TColors ColorsOf(const QPalette& Palette) {
    TColors Colors;
    Colors.Window = Palette.color(QPalette::Window);
    Colors.Plot = Palette.color(QPalette::Base);
    Colors.Text = Palette.color(QPalette::WindowText);
    // The grid lies 12% of the way from the plot background toward the text colour, and the frame
    // 45% from the window colour, so both follow light and dark palettes.
    Colors.Grid = Mix(Colors.Plot, Colors.Text, 0.12);
    Colors.Frame = Mix(Colors.Window, Colors.Text, 0.45);
    return Colors;
}

int Decimals(double Step) {
    // Negated floor of log10: step 5 gives 0 decimals, 0.25 gives 1 and 0.01 gives 2. The small
    // nudge keeps an exact power of ten, whose logarithm may come out just below the integer, from
    // gaining a decimal.
    return std::max(0, static_cast<int>(-std::floor(std::log10(Step) + 1e-9)));
}

namespace {

QString WithSeparator(QString Text, char Separator) {
    // The byte is converted from Windows-1252 first. Every point is replaced, including the
    // mantissa's point in exponent form.
    if (Separator != '.')
        Text.replace(QLatin1Char('.'),
                     QString::fromStdString(Windows1252ToUtf8(std::string(1, Separator))));
    return Text;
}

int PowerOfTen(double Value) {
    // Exponent of the leading digit: 1000 gives 3, 999 gives 2 and 0.05 gives -2. Callers keep
    // zero away from it.
    return static_cast<int>(std::floor(std::log10(std::fabs(Value)) + 1e-12));
}

} // namespace

QString Number(double Value, double Step, char Separator) {
    return WithSeparator(QString::number(Value, 'f', Decimals(Step)), Separator);
}

QString VoltsLabel(double Volts, double Step, char Separator) {
    if (!(Step < 1e6 && Step >= 1e-6) && std::isfinite(Step) && Step > 0) {
        // As many digits as the step tells apart.
        const int Digits = Volts == 0 ? 1 : std::max(1, PowerOfTen(Volts) - PowerOfTen(Step) + 1);
        // Example: 2.5e7 volts at step 5e6 gives 7 - 6 + 1 = 2 digits, one after the point, so
        // 2.5e+07.
        const QString Text =
            Volts == 0 ? QStringLiteral("0") : QString::number(Volts, 'e', Digits - 1);
        return WithSeparator(Text, Separator) + QStringLiteral(" V");
    }
    return Number(Volts, Step, Separator) + QStringLiteral(" V");
}

QString Significant(double Value, int Digits, char Separator) {
    // Zero and non-finite values skip the logarithm; 0 to 3 digits gives 0.00.
    if (!std::isfinite(Value) || Value == 0)
        return WithSeparator(QString::number(Value, 'f', std::max(0, Digits - 1)), Separator);
    const int Power = PowerOfTen(Value);
    if (Power >= 9 || Power < -6)
        return WithSeparator(QString::number(Value, 'e', Digits - 1), Separator);
    // Remaining digits become decimals: 0.00512 to 3 digits has power -3, so 5 decimals. 12345
    // gets 0 decimals and keeps all five digits.
    return WithSeparator(QString::number(Value, 'f', std::max(0, Digits - 1 - Power)), Separator);
}

TVoltGrid VoltGrid(const TVoltScale& Scale, int Height) {
    TVoltGrid Grid;
    // One line per MinVoltGridSpacing pixels, at least 2: 200 pixels gives 5 and 50 gives 2.
    Grid.Step = NiceStep(Scale.High - Scale.Low, std::max(2, Height / MinVoltGridSpacing));
    Grid.Values = GridValues(Scale, Grid.Step);
    return Grid;
}

int VoltAxisWidth(const TVoltGrid& Grid, const QFontMetricsF& Metrics, char Separator) {
    qreal LabelWidth = 0;
    for (const double Volts : Grid.Values)
        LabelWidth = std::max(LabelWidth,
                              Metrics.horizontalAdvance(VoltsLabel(Volts, Grid.Step, Separator)));
    // The widest label plus Gap, the tick and one pixel match DrawVoltAxis, which ends each tick
    // one pixel left of the plot.
    return static_cast<int>(std::ceil(LabelWidth)) + Gap + TickLength + 1;
}

void DrawVoltAxis(QPainter& Painter, const QRect& Plot, const TVoltGrid& Grid,
                  const std::function<qreal(double)>& YOf, const QFontMetricsF& Metrics,
                  const QColor& Text, char Separator) {
    Painter.setPen(Text);
    for (const double Volts : Grid.Values) {
        const qreal Y = YOf(Volts) + 0.5;
        Painter.drawLine(QPointF(Plot.left() - 1 - TickLength, Y), QPointF(Plot.left() - 1, Y));
        const QString Label = VoltsLabel(Volts, Grid.Step, Separator);
        const qreal Width = Metrics.horizontalAdvance(Label);
        Painter.drawText(QPointF(Plot.left() - 1 - TickLength - Gap - Width,
                                 Y + (Metrics.ascent() - Metrics.descent()) / 2),
                         Label);
    }
}

qreal DrawLegendKey(QPainter& Painter, qreal X, qreal Baseline, const QFontMetricsF& Metrics,
                    int Channel, const QColor& Text, bool Faint) {
    QColor Swatch = ChannelColors[Channel];
    QColor Name = Text;
    if (Faint) {
        Swatch.setAlphaF(0.25f);
        Name.setAlphaF(0.4f);
    }
    Painter.fillRect(QRectF(X, Baseline - Metrics.ascent() / 2 - 1.5, SwatchWidth, 3), Swatch);
    X += SwatchWidth + Gap;
    Painter.setPen(Name);
    Painter.drawText(QPointF(X, Baseline), QLatin1String(ChannelNames[Channel]));
    // Advances by exactly what LegendKeyWidth reports, so keys can be laid out before they are
    // drawn.
    return X + Metrics.horizontalAdvance(QLatin1String(ChannelNames[Channel]));
}

qreal LegendKeyWidth(const QFontMetricsF& Metrics, int Channel) {
    return SwatchWidth + Gap + Metrics.horizontalAdvance(QLatin1String(ChannelNames[Channel]));
}

} // namespace ChartStyle
