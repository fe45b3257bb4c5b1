#pragma once

// A label for text with long unbroken runs, such as a file's path: it wraps at the places the
// Unicode line breaking rules allow (after a '/' in a path, for one) and, within a run longer than
// a line, anywhere, so that all of the text shows at any length instead of running past the edge.
// It asks its layout for the height its lines take at the width it gets; its size hint is as wide
// as the text on one line, but no wider than a message box's line of some forty characters.

#include <QLabel>

class QTextLayout;

class TWrapLabel : public QLabel {
  public:
    explicit TWrapLabel(const QString& Text = QString(), QWidget* Parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    // Breaks the text into lines no wider than Width; returns the height they take.
    qreal LayOut(QTextLayout& Layout, qreal Width) const;
    // The room around the text: the contents margins and the label's margin.
    QMargins Around() const;
};
