#pragma once

// Text drawn from glyphs looked up once per character, for texts that change many times a second
// and hold few distinct characters (digits, a sign, a unit): no shaping and no layout per change,
// which is most of what drawing a changed label costs. The kerning of each pair of characters is
// also taken once from the shaper, so a line comes out where a label would put it, glyph for
// glyph.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <array>
#include <vector>

class TGlyphText {
  public:
    explicit TGlyphText(const QFont& Font = QFont());

    // Lays Text out from the pen position 0 on the baseline 0: the glyph of each character and
    // the pen position before it, and last the width of the whole text. The first Keep
    // characters are taken to be those of the text laid out before, and kept as they are.
    void Layout(const QString& Text, qsizetype Keep = 0);
    qsizetype Size() const { return static_cast<qsizetype>(FIndexes.size()); }
    // The pen position before character Index; Offset(Size()) is the width.
    qreal Offset(qsizetype Index) const { return FOffsets[static_cast<size_t>(Index)]; }
    quint32 GlyphIndex(qsizetype Index) const { return FIndexes[static_cast<size_t>(Index)]; }
    // Adds the glyphs for which Take(index) holds, placed from Origin, for drawing only part of
    // a line, or parts of several lines in one go.
    template <class TTake>
    void Append(TTake Take, QPointF Origin, QList<quint32>& Indexes,
                QList<QPointF>& Positions) const;
    // A run of the whole line, from 0 on the baseline 0.
    void Run(QGlyphRun& Run);
    const QRawFont& RawFont() const { return FRawFont; }

    qreal Width(const QString& Text);

  private:
    struct TGlyph {
        quint32 Index = 0;
        qreal Advance = 0;
        bool Known = false;
    };
    TGlyph Glyph(QChar Char);
    qreal Kerning(QChar Left, QChar Right);
    qreal ShapedKerning(QChar Left, QChar Right);

    QFont FFont;
    QRawFont FRawFont;
    // Printable ASCII at hand, anything else in a hash.
    std::array<TGlyph, 128> FAscii{};
    QHash<char16_t, TGlyph> FOthers;
    std::vector<float> FAsciiKerning; // 128 × 128, NaN until known
    QHash<quint32, qreal> FOtherKerning;

    std::vector<quint32> FIndexes;
    std::vector<qreal> FOffsets;
    QList<quint32> FRunIndexes;
    QList<QPointF> FRunPositions;
};

template <class TTake>
void TGlyphText::Append(TTake Take, QPointF Origin, QList<quint32>& Indexes,
                        QList<QPointF>& Positions) const {
    for (qsizetype I = 0; I < Size(); ++I)
        if (Take(I)) {
            Indexes.append(GlyphIndex(I));
            Positions.append(Origin + QPointF(Offset(I), 0));
        }
}
