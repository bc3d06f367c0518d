#include "ui/windows/ValueGlyphs.h"

#include <QList>
#include <QPaintDevice>
#include <QTextLayout>
#include <limits>
#include <string_view>

namespace {

// Laid out as one line as wide as it wants, as QStaticText lays out its text.
constexpr qreal kUnlimitedWidth = std::numeric_limits<int>::max() / 256;
// Its glyph is the font's and it reads left to right whatever stands beside it.
bool MayBePlain(char16_t character)
{
    const QChar c(character);
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Control)
        return false;
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        return true;
    default:
        return false;
    }
}

// The pairs kept at most: far more than the readings' texts hold, and a bound on what a router's
// answers of ever new characters could make the panel keep.
constexpr qsizetype kMostPairs = 4096;
// What the readings' numbers are written with.
constexpr std::u16string_view kFigures = u"0123456789.,:% ";

quint32 PairKey(char16_t first, char16_t second)
{
    return (quint32(first) << 16) | second;
}

} // namespace

struct CValueGlyphs::SLine
{
    QList<QGlyphRun> runs;
    qreal width = 0; // the natural width, blanks at the end left out
    qreal height = 0;
};

CValueGlyphs::CValueGlyphs(const QFont& font, const QPaintDevice& device)
    : font(font), device(device), resolution(device.logicalDpiY())
{
    // A figure sets the font, its baseline and its line's height for every other character.
    const SLine reference = LayOut(QStringLiteral("0"));
    if (reference.runs.size() == 1 && reference.runs[0].glyphIndexes().size() == 1) {
        rawFont = reference.runs[0].rawFont();
        baseline = reference.runs[0].positions()[0].y();
        height = reference.height;
    }
    // Every pair of the figures and their marks, laid out in one go.
    QString pairs;
    for (const char16_t first : kFigures) {
        for (const char16_t second : kFigures)
            pairs.append(QChar(first)).append(QChar(second));
    }
    Learn(pairs);
}

bool CValueGlyphs::IsFor(const QFont& font, const QPaintDevice& device) const
{
    return &device == &this->device && device.logicalDpiY() == resolution && font == this->font;
}

CValueGlyphs::SLine CValueGlyphs::LayOut(const QString& text) const
{
    ++shaped;
    QTextLayout layout(text, font, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(kUnlimitedWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {layout.glyphRuns(), line.naturalTextWidth(), layout.boundingRect().height()};
}

CValueGlyphs::SGlyph CValueGlyphs::GlyphOf(char16_t character)
{
    const auto found = glyphs.constFind(character);
    if (found != glyphs.constEnd())
        return *found;
    SGlyph glyph;
    if (rawFont.isValid() && MayBePlain(character)) {
        const SLine alone = LayOut(QString(QChar(character)));
        if (alone.runs.size() == 1 && alone.runs[0].glyphIndexes().size() == 1 &&
            alone.runs[0].rawFont() == rawFont &&
            alone.runs[0].positions()[0] == QPointF(0, baseline) && alone.height == height) {
            glyph = {alone.runs[0].glyphIndexes()[0], alone.width, true};
        }
    }
    return *glyphs.insert(character, glyph);
}

bool CValueGlyphs::Learn(const QString& text)
{
    if (text.isEmpty() || distances.size() + text.size() > kMostPairs)
        return false;
    for (const QChar character : text) {
        if (!GlyphOf(character.unicode()).plain)
            return false;
    }
    const SLine line = LayOut(text);
    if (line.runs.size() != 1 || line.runs[0].rawFont() != rawFont)
        return false;
    const QList<quint32> indexes = line.runs[0].glyphIndexes();
    const QList<QPointF> positions = line.runs[0].positions();
    if (indexes.size() != text.size() || positions[0] != QPointF(0, baseline))
        return false;
    const char16_t last = text.back().unicode();
    if (!QChar(last).isSpace() && line.width != positions.back().x() + GlyphOf(last).advance)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (indexes[i] != GlyphOf(text[i].unicode()).index || positions[i].y() != baseline)
            return false;
    }
    for (qsizetype i = 1; i < text.size(); ++i) {
        const qreal distance = positions[i].x() - positions[i - 1].x();
        const quint32 key = PairKey(text[i - 1].unicode(), text[i].unicode());
        const auto known = distances.find(key);
        if (known == distances.end())
            distances.insert(key, distance);
        else if (*known != distance)
            *known = std::nullopt; // a pair that its neighbours move is never put together
    }
    return true;
}

std::optional<CValueGlyphs::SLaidOut> CValueGlyphs::Lay(const QString& text)
{
    if (text.isEmpty() || text.back().isSpace())
        return std::nullopt;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!distances.contains(PairKey(text[i - 1].unicode(), text[i].unicode()))) {
            if (!Learn(text))
                return std::nullopt;
            break;
        }
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t character = text[i].unicode();
        const SGlyph glyph = GlyphOf(character);
        if (!glyph.plain)
            return std::nullopt;
        if (i > 0) {
            const auto distance = distances.constFind(PairKey(previous, character));
            if (distance == distances.constEnd() || !*distance)
                return std::nullopt;
            x += **distance;
        }
        indexes.append(glyph.index);
        positions.append(QPointF(x, baseline));
        previous = character;
    }
    SLaidOut laidOut;
    laidOut.glyphs.setRawFont(rawFont);
    laidOut.glyphs.setGlyphIndexes(indexes);
    laidOut.glyphs.setPositions(positions);
    laidOut.size = QSizeF(x + GlyphOf(previous).advance, height);
    return laidOut;
}
