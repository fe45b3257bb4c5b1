#pragma once

// The strip below the viewer's plot: the whole file small, with the plot's span marked on it.
// Pressing or dragging on it moves the plot's span there, at its width.

#include <QImage>
#include <QWidget>

class TLogPlot;

class TLogOverview : public QWidget {
    Q_OBJECT

  public:
    explicit TLogOverview(TLogPlot& Plot, QWidget* Parent = nullptr);
    // The file grew or the channels shown changed: the strip is drawn anew at the next paint.
    void Invalidate();

    QSize sizeHint() const override { return {900, 56}; }

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

  private:
    void DrawStrip();
    void MoveTo(qreal X);
    qreal XOfTime(int64_t Time) const;

    TLogPlot& FPlot;
    QImage FStrip;
    bool FDirty = true;
};
