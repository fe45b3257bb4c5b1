#pragma once

// Text drawn from glyphs looked up once per character, for texts that change many times a second
// and hold few distinct characters (digits, a sign, a unit): no shaping and no layout per change,
// which is most of what drawing a changed label costs. The kerning of each pair of characters is
// also taken once from the shaper, so a line comes out where a label would put it, glyph for
// glyph.

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <vector>

class TGlyphText {
  public:
    explicit TGlyphText(const QFont& Font = QFont());

    // Lays Text out from the pen position 0 on the baseline 0; Offsets receives the pen position
    // before each character and, last, the width of the whole text.
    void Layout(const QString& Text, QGlyphRun& Run, std::vector<qreal>& Offsets);
    qreal Width(const QString& Text);

    const QRawFont& RawFont() const { return FRawFont; }

  private:
    struct TGlyph {
        quint32 Index = 0;
        qreal Advance = 0;
    };
    const TGlyph& Glyph(QChar Char);
    qreal Kerning(QChar Left, QChar Right);

    QFont FFont;
    QRawFont FRawFont;
    QHash<char16_t, TGlyph> FGlyphs;
    QHash<quint32, qreal> FKerning;
    QList<quint32> FIndexes;
    QList<QPointF> FPositions;
};
