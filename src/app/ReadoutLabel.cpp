#include "app/ReadoutLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <limits>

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
    std::vector<std::pair<quint32, qreal>>& Old = FOldCells;
    Old.clear();
    for (qsizetype I = Same; I <= Glyphs.Size(); ++I)
        Old.emplace_back(I < Glyphs.Size() ? Glyphs.GlyphIndex(I) : 0, Glyphs.Offset(I));
    Line.Text = Text;
    Glyphs.Layout(Text, Same);

    // Only the glyphs that differ, or moved, are repainted: the stretch from the first of them
    // to the last.
    qreal Left = std::numeric_limits<qreal>::max(), Right = std::numeric_limits<qreal>::lowest();
    const auto Cell = [&](qreal From, qreal To) {
        Left = std::min(Left, From);
        Right = std::max(Right, To);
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
    if (Left > Right)
        return;
    // Asked for as one rectangle around all that changed since the last paint, since painting
    // through a clip of several rectangles costs more; but only each line's stretch is painted.
    const int X = static_cast<int>(std::floor(Left - Fringe));
    const QRect Changed(X, Index * FLineHeight, static_cast<int>(std::ceil(Right + Fringe)) - X,
                        FLineHeight);
    FLineDirty[static_cast<size_t>(Index)] |= Changed;
    FDirty |= Changed;
    update(FDirty);
}

qreal TReadout::Baseline(int Line) {
    // Where a plain label puts it: one line, its height rounded up to whole pixels, centred in
    // the band's height; the baseline an ascent below the line's top.
    if (!FBaseline) {
        const QFontMetricsF Metrics(font());
        FBaseline =
            (FLineHeight - std::ceil(Metrics.ascent() + Metrics.descent())) / 2 + Metrics.ascent();
    }
    return Line * FLineHeight + *FBaseline;
}

void TReadout::paintEvent(QPaintEvent* Event) {
    // What to paint of each line. When the window asks for no more than what the lines asked
    // for, the rest of the rectangle around them is as it was: the widget is opaque, so nobody
    // else paints there, and the window keeps what it painted last.
    std::array<QRect, LineCount> Parts;
    if (Event->rect() == FDirty && Event->region().rectCount() == 1) {
        Parts = FLineDirty;
    } else {
        for (int Index = 0; Index < LineCount; ++Index)
            Parts[static_cast<size_t>(Index)] =
                (Event->region() & QRect(0, Index * FLineHeight, width(), FLineHeight))
                    .boundingRect();
    }
    FDirty = QRect();
    FLineDirty = {};

    QPainter Painter(this);
    const QBrush& Background = palette().brush(QPalette::Window);
    if (Background.style() != Qt::SolidPattern) {
        // A textured or gradient background, aligned with the window as a parent's would be.
        Painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    }
    for (const QRect& Part : Parts)
        if (!Part.isEmpty()) {
            if (Background.style() == Qt::SolidPattern)
                Painter.fillRect(Part, Background.color());
            else
                Painter.fillRect(Part, Background);
        }
    const QPalette::ColorGroup Group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    Painter.setPen(palette().color(Group, QPalette::WindowText));
    // Each line's glyphs that reach into what is painted of it, no others, and only there.
    for (int Index = 0; Index < LineCount; ++Index) {
        const QRect& Part = Parts[static_cast<size_t>(Index)];
        if (Part.isEmpty())
            continue;
        const int Left = Part.left(), Right = Part.right() + 1;
        const TGlyphText& Glyphs = this->Glyphs(FLines[static_cast<size_t>(Index)]);
        FRunIndexes.clear();
        FRunPositions.clear();
        Glyphs.Append(
            [&](qsizetype I) {
                return Glyphs.Offset(I + 1) + Fringe > Left && Glyphs.Offset(I) - Fringe < Right;
            },
            QPointF(0, Baseline(Index)), FRunIndexes, FRunPositions);
        if (FRunIndexes.isEmpty())
            continue;
        Painter.setClipRect(Part);
        FRun.setRawFont(Glyphs.RawFont());
        FRun.setGlyphIndexes(FRunIndexes);
        FRun.setPositions(FRunPositions);
        Painter.drawGlyphRun(QPointF(0, 0), FRun);
        // Lets go of the lists, so that the next line fills them without copying them.
        FRun.clear();
    }
}

void TReadout::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        for (TLine& Line : FLines)
            Line.Glyphs.reset();
        FBaseline.reset();
        update();
    } else if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::EnabledChange ||
               Event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(Event);
}

TReadoutLabel::TReadoutLabel(TReadout& Readout, int Line, QWidget* Parent)
    : QWidget(Parent), FReadout(Readout), FLine(Line) {
    // It draws nothing and takes no clicks: what shows is the readout beneath. With its updates
    // off the window's repaints pass it by instead of sending it empty paint events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpdatesEnabled(false);
}

void TReadoutLabel::setText(const QString& Text) {
    if (Text == text())
        return;
    FReadout.SetLine(FLine, Text);
    if (QAccessible::isActive())
        setAccessibleName(Text);
}
