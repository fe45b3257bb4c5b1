/*
 * Lays out the controls' layout on the left and one pane widget on the right. Beside gives the
 * combined size, and setGeometry splits the width, using FControlsWidth only while the pane is
 * visible. takeAt clears a member pointer, so count, itemAt and the destructor skip what was
 * taken.
 */
#include "app/PaneLayout.h"

#include <QWidget>
#include <algorithm>

TPaneLayout::TPaneLayout(QLayout* Controls, QWidget* Pane, QWidget* Parent)
    : QLayout(Parent), FControls(Controls) {
    // No margin or spacing, so the pane sits flush against the controls.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    addChildLayout(Controls);
    addChildWidget(Pane);
    // The wrapper item is owned here and deleted in the destructor.
    FPane = new QWidgetItemV2(Pane);
}

TPaneLayout::~TPaneLayout() {
    // The controls' layout is a child object and goes with this one.
    delete FPane;
}

void TPaneLayout::SetControlsWidth(int Width) {
    FControlsWidth = Width;
    invalidate();
}

bool TPaneLayout::PaneShown() const {
    return FPane != nullptr && !FPane->isEmpty();
}

QSize TPaneLayout::Beside(QSize (QLayoutItem::*SizeOf)() const) const {
    QSize Size = FControls ? (FControls->*SizeOf)() : QSize(0, 0);
    if (PaneShown()) {
        const QSize Pane = (FPane->*SizeOf)();
        // Controls 300x400, FControlsWidth 320 and pane 500x300 give 820x400.
        Size = QSize(std::max(FControlsWidth, Size.width()) + Pane.width(),
                     std::max(Size.height(), Pane.height()));
    }
    return Size;
}

QSize TPaneLayout::sizeHint() const {
    return Beside(&QLayoutItem::sizeHint);
}

QSize TPaneLayout::minimumSize() const {
    return Beside(&QLayoutItem::minimumSize);
}

QSize TPaneLayout::maximumSize() const {
    return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
}

void TPaneLayout::setGeometry(const QRect& Rect) {
    QLayout::setGeometry(Rect);
    if (!FControls)
        return;
    if (!PaneShown()) {
        FControls->setGeometry(Rect);
        return;
    }
    const int Width =
        std::min(std::max(FControlsWidth, FControls->minimumSize().width()), Rect.width());
    FControls->setGeometry(QRect(Rect.x(), Rect.y(), Width, Rect.height()));
    FPane->setGeometry(QRect(Rect.x() + Width, Rect.y(), Rect.width() - Width, Rect.height()));
}

void TPaneLayout::addItem(QLayoutItem* Item) {
    // Everything this layout holds is given to its constructor.
    delete Item;
}

QLayoutItem* TPaneLayout::itemAt(int Index) const {
    // The items still held, in order.
    QLayoutItem* const Items[] = {FControls, FPane};
    for (QLayoutItem* Item : Items)
        if (Item && Index-- == 0)
            return Item;
    return nullptr;
}

QLayoutItem* TPaneLayout::takeAt(int Index) {
    QLayoutItem* Item = itemAt(Index);
    if (Item == FControls)
        FControls = nullptr;
    else if (Item == FPane)
        FPane = nullptr;
    return Item;
}

int TPaneLayout::count() const {
    return (FControls ? 1 : 0) + (FPane ? 1 : 0);
}

Qt::Orientations TPaneLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}
