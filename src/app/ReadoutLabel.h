#pragma once

// The live reading: three lines (TimestampLabel, ADCLabel0, ADCLabel1) that look like plain
// labels, left-aligned and centred in their height in the window's font, but cost far less to
// redraw. The reading changes some sixty times a second during a run, and three labels that each
// laid out and shaped their whole text, had their parents paint the background beneath them and
// were painted one by one, cost most of the program's CPU time.
//
// Each line stays a widget of its own, with its name, place, text() and setText(), but draws
// nothing: one TReadout beneath them draws all three in a single pass, on its own background,
// from glyphs looked up once (kerning included, so the pixels are those a label would draw), and
// repaints only the characters that changed.

#include "app/GlyphText.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TReadout : public QWidget {
    Q_OBJECT

  public:
    static constexpr int LineCount = 3;

    // Line I takes the band of LineHeight pixels from I × LineHeight down.
    TReadout(int LineHeight, QWidget* Parent = nullptr);

    void SetLine(int Line, const QString& Text);
    const QString& Line(int Line) const { return FLines[static_cast<size_t>(Line)].Text; }

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    struct TLine {
        QString Text;
        std::unique_ptr<TGlyphText> Glyphs;
    };
    TGlyphText& Glyphs(TLine& Line);
    qreal Baseline(int Line);

    int FLineHeight;
    std::array<TLine, LineCount> FLines;
    QGlyphRun FRun;
    QList<quint32> FRunIndexes;
    QList<QPointF> FRunPositions;
    std::vector<std::pair<quint32, qreal>>
        FOldCells;                             // glyph and pen position, while a line changes
    std::optional<qreal> FBaseline;            // of the first line, for the current font
    QRect FDirty;                              // what changed since the last paint
    std::array<QRect, LineCount> FLineDirty{}; // the same, line by line
};

// One line of the reading: where it is, its name and its text. The TReadout draws it.
class TReadoutLabel : public QWidget {
    Q_OBJECT

  public:
    TReadoutLabel(TReadout& Readout, int Line, QWidget* Parent = nullptr);

    QString text() const { return FReadout.Line(FLine); }
    void setText(const QString& Text);

  private:
    TReadout& FReadout;
    int FLine;
};
