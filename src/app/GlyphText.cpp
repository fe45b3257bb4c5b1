#include "GlyphText.h"

#include <QTextLayout>

TGlyphText::TGlyphText(const QFont& Font) : FFont(Font), FRawFont(QRawFont::fromFont(Font)) {}

const TGlyphText::TGlyph& TGlyphText::Glyph(QChar Char) {
    const auto Found = FGlyphs.constFind(Char.unicode());
    if (Found != FGlyphs.cend())
        return *Found;
    TGlyph Glyph;
    const QList<quint32> Indexes = FRawFont.glyphIndexesForString(QString(Char));
    if (!Indexes.isEmpty()) {
        Glyph.Index = Indexes.front();
        const QList<QPointF> Advances = FRawFont.advancesForGlyphIndexes(Indexes);
        if (!Advances.isEmpty())
            Glyph.Advance = Advances.front().x();
    }
    return *FGlyphs.insert(Char.unicode(), Glyph);
}

qreal TGlyphText::Kerning(QChar Left, QChar Right) {
    const quint32 Key = (quint32{Left.unicode()} << 16) | Right.unicode();
    const auto Found = FKerning.constFind(Key);
    if (Found != FKerning.cend())
        return *Found;
    // Where the shaper puts the second glyph, less the first one's own advance.
    QTextLayout Pair(QString(Left) + Right, FFont);
    Pair.beginLayout();
    Pair.createLine();
    Pair.endLayout();
    qreal Result = 0;
    const QList<QGlyphRun> Runs = Pair.glyphRuns();
    if (Runs.size() == 1 && Runs.front().positions().size() == 2)
        Result =
            Runs.front().positions()[1].x() - Runs.front().positions()[0].x() - Glyph(Left).Advance;
    return *FKerning.insert(Key, Result);
}

void TGlyphText::Layout(const QString& Text, QGlyphRun& Run, std::vector<qreal>& Offsets) {
    FIndexes.resize(Text.size());
    FPositions.resize(Text.size());
    Offsets.resize(static_cast<size_t>(Text.size()) + 1);
    qreal X = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (I > 0)
            X += Kerning(Text[I - 1], Text[I]);
        const TGlyph& G = Glyph(Text[I]);
        Offsets[static_cast<size_t>(I)] = X;
        FIndexes[I] = G.Index;
        FPositions[I] = QPointF(X, 0);
        X += G.Advance;
    }
    Offsets.back() = X;
    Run.setRawFont(FRawFont);
    Run.setGlyphIndexes(FIndexes);
    Run.setPositions(FPositions);
}

qreal TGlyphText::Width(const QString& Text) {
    qreal X = 0;
    for (qsizetype I = 0; I < Text.size(); ++I)
        X += Glyph(Text[I]).Advance + (I > 0 ? Kerning(Text[I - 1], Text[I]) : 0);
    return X;
}
