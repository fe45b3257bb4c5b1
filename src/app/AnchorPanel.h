#pragma once

// A panel whose children keep the places of the window's design: each child sits at its design
// rectangle and follows the panel's width by its anchors, left and right to stretch, right alone to
// move. Unlike a layout, a child whose content changes never makes the panel or the window lay
// itself out again; the reading labels are rewritten some sixty times a second during a run, and a
// relayout of the whole window for each of them was most of the program's CPU time.

#include <QRect>
#include <QWidget>
#include <vector>

class TAnchorPanel : public QWidget {
  public:
    enum TAnchors { AnchorLeft = 1, AnchorRight = 2 };

    TAnchorPanel(QSize DesignSize, QWidget* Parent = nullptr);

    // Places Child (a child of this panel) at DesignRect when the panel has its design width.
    void Place(QWidget* Child, QRect DesignRect, int Anchors);

    QSize sizeHint() const override { return FDesignSize; }
    QSize minimumSizeHint() const override { return FDesignSize; }

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    struct TPlacement {
        QWidget* Child;
        QRect DesignRect;
        int Anchors;
    };
    void Arrange(const TPlacement& Placement) const;

    QSize FDesignSize;
    std::vector<TPlacement> FPlacements;
};
