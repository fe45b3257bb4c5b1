#include "ReadoutLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// How far a glyph's antialiased edge may reach past its own cell, in pixels.
constexpr qreal Fringe = 2;

} // namespace

TReadout::TReadout(int LineHeight, QWidget* Parent) : QWidget(Parent), FLineHeight(LineHeight) {
    // Every pixel is painted here, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TGlyphText& TReadout::Glyphs(TLine& Line) {
    if (!Line.Glyphs) {
        Line.Glyphs = std::make_unique<TGlyphText>(font());
        Line.Glyphs->Layout(Line.Text);
    }
    return *Line.Glyphs;
}

void TReadout::SetLine(int Index, const QString& Text) {
    TLine& Line = FLines[static_cast<size_t>(Index)];
    if (Text == Line.Text)
        return;
    qsizetype Same = 0;
    while (Same < Text.size() && Same < Line.Text.size() && Text[Same] == Line.Text[Same])
        ++Same;
    TGlyphText& Glyphs = this->Glyphs(Line);
    // The cells of the old glyphs from the first change on, before the new layout replaces them.
    std::vector<std::pair<quint32, qreal>> Old;
    for (qsizetype I = Same; I <= Glyphs.Size(); ++I)
        Old.emplace_back(I < Glyphs.Size() ? Glyphs.GlyphIndex(I) : 0, Glyphs.Offset(I));
    Line.Text = Text;
    Glyphs.Layout(Text, Same);

    // Only the glyphs that differ, or moved, are repainted.
    const int Top = Index * FLineHeight;
    QRegion Changed;
    const auto Cell = [&](qreal Left, qreal Right) {
        const int X = static_cast<int>(std::floor(Left - Fringe));
        Changed += QRect(X, Top, static_cast<int>(std::ceil(Right + Fringe)) - X, FLineHeight);
    };
    const qsizetype OldSize = Same + static_cast<qsizetype>(Old.size()) - 1;
    for (qsizetype I = Same; I < std::max(OldSize, Glyphs.Size()); ++I) {
        const bool InOld = I < OldSize, InNew = I < Glyphs.Size();
        const size_t K = static_cast<size_t>(I - Same);
        if (InOld && InNew && Old[K].first == Glyphs.GlyphIndex(I) &&
            Old[K].second == Glyphs.Offset(I) && Old[K + 1].second == Glyphs.Offset(I + 1))
            continue;
        if (InOld)
            Cell(Old[K].second, Old[K + 1].second);
        if (InNew)
            Cell(Glyphs.Offset(I), Glyphs.Offset(I + 1));
    }
    update(Changed);
}

qreal TReadout::Baseline(int Line) const {
    // Where a plain label puts it: one line, its height rounded up to whole pixels, centred in
    // the band's height; the baseline an ascent below the line's top.
    const QFontMetricsF Metrics(font());
    return Line * FLineHeight +
           (FLineHeight - std::ceil(Metrics.ascent() + Metrics.descent())) / 2 + Metrics.ascent();
}

void TReadout::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    const QRegion& Region = Event->region();
    const QBrush& Background = palette().brush(QPalette::Window);
    if (Background.style() == Qt::SolidPattern) {
        for (const QRect& Rect : Region)
            Painter.fillRect(Rect, Background.color());
    } else {
        // A textured or gradient background, aligned with the window as a parent's would be.
        Painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
        for (const QRect& Rect : Region)
            Painter.fillRect(Rect, Background);
    }
    const QPalette::ColorGroup Group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    Painter.setPen(palette().color(Group, QPalette::WindowText));
    for (int Index = 0; Index < LineCount; ++Index) {
        const QRect Band(0, Index * FLineHeight, width(), FLineHeight);
        if (!Region.intersects(Band))
            continue;
        TGlyphText& Glyphs = this->Glyphs(FLines[static_cast<size_t>(Index)]);
        // The glyphs that reach into what is repainted, no others.
        Glyphs.Run(
            [&](qsizetype I) {
                const int Left = static_cast<int>(std::floor(Glyphs.Offset(I) - Fringe));
                const int Right = static_cast<int>(std::ceil(Glyphs.Offset(I + 1) + Fringe));
                return Region.intersects(QRect(Left, Band.top(), Right - Left, FLineHeight));
            },
            FRun);
        if (!FRun.glyphIndexes().isEmpty())
            Painter.drawGlyphRun(QPointF(0, Baseline(Index)), FRun);
    }
}

void TReadout::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        for (TLine& Line : FLines)
            Line.Glyphs.reset();
        update();
    } else if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::EnabledChange ||
               Event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(Event);
}

TReadoutLabel::TReadoutLabel(TReadout& Readout, int Line, QWidget* Parent)
    : QWidget(Parent), FReadout(Readout), FLine(Line) {
    // It draws nothing and takes no clicks: what shows is the readout beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TReadoutLabel::setText(const QString& Text) {
    if (Text == text())
        return;
    FReadout.SetLine(FLine, Text);
    if (QAccessible::isActive())
        setAccessibleName(Text);
}
