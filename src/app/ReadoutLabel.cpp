#include "ReadoutLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TReadoutLabel::TReadoutLabel(QWidget* Parent) : QWidget(Parent) {
    // Every pixel is painted here, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TReadoutLabel::setText(const QString& Text) {
    if (Text == FText)
        return;
    // Only from the first character that differs: the rest of the line stays as it is.
    qsizetype Same = 0;
    while (Same < Text.size() && Same < FText.size() && Text[Same] == FText[Same])
        ++Same;
    int Left = 0;
    if (FLaidOut && static_cast<size_t>(Same) < FOffsets.size())
        Left = std::max(0, static_cast<int>(std::floor(FOffsets[static_cast<size_t>(Same)])) - 1);
    FText = Text;
    FLaidOut = false;
    update(Left, 0, width() - Left, height());
    if (QAccessible::isActive())
        setAccessibleName(FText);
}

void TReadoutLabel::Layout() {
    if (FLaidOut)
        return;
    if (!FGlyphs)
        FGlyphs = std::make_unique<TGlyphText>(font());
    FGlyphs->Layout(FText, FRun, FOffsets);
    FLaidOut = true;
}

qreal TReadoutLabel::Baseline() const {
    // Where a plain label puts it: one line, its height rounded up to whole pixels, centred in
    // the widget's height; the baseline an ascent below the line's top.
    const QFontMetricsF Metrics(font());
    return (height() - std::ceil(Metrics.ascent() + Metrics.descent())) / 2 + Metrics.ascent();
}

void TReadoutLabel::paintEvent(QPaintEvent* Event) {
    Layout();
    QPainter Painter(this);
    // The window's own background, aligned with the window as a parent's would be.
    Painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    Painter.fillRect(Event->rect(), palette().brush(QPalette::Window));
    if (FText.isEmpty())
        return;
    const QPalette::ColorGroup Group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    Painter.setPen(palette().color(Group, QPalette::WindowText));
    Painter.drawGlyphRun(QPointF(0, Baseline()), FRun);
}

void TReadoutLabel::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        FGlyphs.reset();
        FLaidOut = false;
        update();
    } else if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::EnabledChange ||
               Event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(Event);
}
