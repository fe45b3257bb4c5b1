/*
 * Caches per-character glyph indexes and advances from the raw font, and per-pair kerning measured
 * once with QTextLayout; both caches only grow. Layout turns a string into pen offsets by summing
 * these terms, Run and Append read that layout, and Width sums the same terms without keeping any.
 */
#include "app/GlyphText.h"

#include <QTextLayout>
#include <cmath>
#include <limits>

TGlyphText::TGlyphText(const QFont& Font)
    : FFont(Font), FRawFont(QRawFont::fromFont(Font)),
      FAsciiKerning(128 * 128, std::numeric_limits<float>::quiet_NaN()) {}

// A character the font lacks is stored too, Known with index 0 and advance 0, so the raw font is
// asked at most once per character.
TGlyphText::TGlyph TGlyphText::Glyph(QChar Char) {
    const char16_t Code = Char.unicode();
    TGlyph* Slot = Code < 128 ? &FAscii[Code] : nullptr;
    if (Slot && Slot->Known)
        return *Slot;
    if (!Slot) {
        const auto Found = FOthers.constFind(Code);
        if (Found != FOthers.cend())
            return *Found;
    }
    TGlyph Glyph;
    Glyph.Known = true;
    const QList<quint32> Indexes = FRawFont.glyphIndexesForString(QString(Char));
    if (!Indexes.isEmpty()) {
        Glyph.Index = Indexes.front();
        const QList<QPointF> Advances = FRawFont.advancesForGlyphIndexes(Indexes);
        if (!Advances.isEmpty())
            Glyph.Advance = Advances.front().x();
    }
    if (Slot)
        *Slot = Glyph;
    else
        FOthers.insert(Code, Glyph);
    return Glyph;
}

qreal TGlyphText::ShapedKerning(QChar Left, QChar Right) {
    // Where the shaper puts the second glyph, less the first one's own advance.
    QTextLayout Pair(QString(Left) + Right, FFont);
    Pair.beginLayout();
    Pair.createLine();
    Pair.endLayout();
    const QList<QGlyphRun> Runs = Pair.glyphRuns();
    if (Runs.size() != 1 || Runs.front().positions().size() != 2)
        return 0;
    return Runs.front().positions()[1].x() - Runs.front().positions()[0].x() - Glyph(Left).Advance;
}

qreal TGlyphText::Kerning(QChar Left, QChar Right) {
    if (Left.unicode() < 128 && Right.unicode() < 128) {
        // NaN marks an unknown pair, so a kerning of 0 is cached too; 'A' (65) then 'V' (86) sits
        // at 65 × 128 + 86 = 8406.
        float& Slot = FAsciiKerning[Left.unicode() * 128u + Right.unicode()];
        if (std::isnan(Slot))
            Slot = static_cast<float>(ShapedKerning(Left, Right)); // 1/64 px: exact in a float
        return Slot;
    }
    const quint32 Key = (quint32{Left.unicode()} << 16) | Right.unicode();
    const auto Found = FOtherKerning.constFind(Key);
    if (Found != FOtherKerning.cend())
        return *Found;
    return *FOtherKerning.insert(Key, ShapedKerning(Left, Right));
}

void TGlyphText::Layout(const QString& Text, qsizetype Keep) {
    const size_t Size = static_cast<size_t>(Text.size());
    // Starts at Keep, clipped to both lengths; bounding it by the old FIndexes size keeps the old
    // width slot from being read as a pen position. Old "12.3", new "12.45", Keep 3: positions 0
    // to 2 stay, 3 and 4 are recomputed.
    size_t From =
        std::min({static_cast<size_t>(std::max<qsizetype>(Keep, 0)), Size, FIndexes.size()});
    FIndexes.resize(Size);
    FOffsets.resize(Size + 1);
    for (size_t I = From; I < Size; ++I) {
        const QChar Char = Text[static_cast<qsizetype>(I)];
        qreal X = 0;
        if (I > 0) {
            // The pen moves past the character before, and its pair with this one.
            const QChar Before = Text[static_cast<qsizetype>(I) - 1];
            X = FOffsets[I - 1] + Glyph(Before).Advance + Kerning(Before, Char);
        }
        FOffsets[I] = X;
        FIndexes[I] = Glyph(Char).Index;
    }
    // No kerning follows the last character; an empty text is 0 wide.
    FOffsets[Size] = Size == 0 ? 0 : FOffsets[Size - 1] + Glyph(Text[Text.size() - 1]).Advance;
}

void TGlyphText::Run(QGlyphRun& Run) {
    FRunIndexes.clear();
    FRunPositions.clear();
    Append([](qsizetype) { return true; }, QPointF(0, 0), FRunIndexes, FRunPositions);
    Run.setRawFont(FRawFont);
    Run.setGlyphIndexes(FRunIndexes);
    Run.setPositions(FRunPositions);
}

// Independent of the current layout: the same sum that Layout reaches as Offset(Size()) for this
// text.
qreal TGlyphText::Width(const QString& Text) {
    qreal X = 0;
    for (qsizetype I = 0; I < Text.size(); ++I)
        X += Glyph(Text[I]).Advance + (I > 0 ? Kerning(Text[I - 1], Text[I]) : 0);
    return X;
}
