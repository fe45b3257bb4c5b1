#pragma once

// The window's layout around its design: the controls' own layout on the left, and an optional
// pane on the right (the chart). While the pane is hidden the controls have the whole width, as
// they always had; while it is shown they keep the width they had when it appeared and the pane
// takes the rest, so a wider window widens the chart, not the controls. A menu bar set with
// setMenuBar() goes above both.

#include <QLayout>
#include <memory>

class TPaneLayout : public QLayout {
  public:
    // Takes Controls (a layout without a parent) and Pane (a child of Parent).
    TPaneLayout(QLayout* Controls, QWidget* Pane, QWidget* Parent);
    ~TPaneLayout() override;

    // The controls' width while the pane is shown.
    int ControlsWidth() const { return FControlsWidth; }
    void SetControlsWidth(int Width);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& Rect) override;
    void addItem(QLayoutItem* Item) override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;

  private:
    // The controls at their width with the pane, when shown, to their right: the size SizeOf
    // gives of each.
    QSize Beside(QSize (QLayoutItem::*SizeOf)() const) const;

    bool PaneShown() const;

    QLayout* FControls;
    QLayoutItem* FPane;
    int FControlsWidth = 0;
};
