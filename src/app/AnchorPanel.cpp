/*
 * Places each child from its design rectangle by how far the panel's width differs from the design
 * width; each resize recomputes every child from its design rectangle, so changes never add up.
 */
#include "app/AnchorPanel.h"

TAnchorPanel::TAnchorPanel(QSize DesignSize, QWidget* Parent)
    : QWidget(Parent), FDesignSize(DesignSize) {}

void TAnchorPanel::Place(QWidget* Child, QRect DesignRect, int Anchors) {
    FPlacements.push_back({Child, DesignRect, Anchors});
    Arrange(FPlacements.back());
}

void TAnchorPanel::resizeEvent(QResizeEvent* Event) {
    for (const TPlacement& Placement : FPlacements)
        Arrange(Placement);
    QWidget::resizeEvent(Event);
}

// Example: design width 400, panel width 500, so Growth is 100; a rectangle at x 300 anchored
// right alone moves to 400, and one anchored both ways grows from 80 to 180 wide. Height and
// vertical place never change.
void TAnchorPanel::Arrange(const TPlacement& Placement) const {
    const int Growth = width() - FDesignSize.width();
    QRect Rect = Placement.DesignRect;
    if (Placement.Anchors & AnchorRight) {
        if (Placement.Anchors & AnchorLeft)
            Rect.setWidth(std::max(0, Rect.width() + Growth));
        else
            Rect.moveLeft(Rect.left() + Growth);
    }
    Placement.Child->setGeometry(Rect);
}
