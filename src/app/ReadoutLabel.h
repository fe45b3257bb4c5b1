#pragma once

// One line of the live reading (TimestampLabel, ADCLabel0, ADCLabel1): shown like a plain label,
// left-aligned and centred in its height in the window's font, but much cheaper to redraw. The
// reading changes some sixty times a second during a run, and a label that lays out and shapes
// its text each time, and has its parents paint the background under it, cost most of the
// program's CPU time. This one paints its own background, draws from glyphs it looked up once,
// and repaints only from the first character that changed.

#include "GlyphText.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class TReadoutLabel : public QWidget {
    Q_OBJECT

  public:
    explicit TReadoutLabel(QWidget* Parent = nullptr);

    QString text() const { return FText; }
    void setText(const QString& Text);

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    // Lays FText out for the current font, when it changed.
    void Layout();
    qreal Baseline() const;

    QString FText;
    std::unique_ptr<TGlyphText> FGlyphs;
    QGlyphRun FRun;
    std::vector<qreal> FOffsets;
    bool FLaidOut = false;
};
