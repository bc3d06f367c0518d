#include "ui/windows/ValueGlyphs.h"

#include <QList>
#include <QPaintDevice>
#include <QTextLayout>
#include <limits>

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
}

bool CValueGlyphs::IsFor(const QFont& font, const QPaintDevice& device) const
{
    return &device == &this->device && device.logicalDpiY() == resolution && font == this->font;
}

CValueGlyphs::SLine CValueGlyphs::LayOut(const QString& text) const
{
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

std::optional<qreal> CValueGlyphs::Distance(char16_t first, char16_t second)
{
    const quint32 key = PairKey(first, second);
    const auto found = distances.constFind(key);
    if (found != distances.constEnd())
        return *found;
    std::optional<qreal> distance;
    const QChar pair[] = {QChar(first), QChar(second)};
    const SLine both = LayOut(QString(pair, 2));
    if (both.runs.size() == 1 && both.runs[0].rawFont() == rawFont) {
        const QList<quint32> indexes = both.runs[0].glyphIndexes();
        const QList<QPointF> positions = both.runs[0].positions();
        const SGlyph last = GlyphOf(second);
        if (indexes == QList<quint32>{GlyphOf(first).index, last.index} &&
            positions[0] == QPointF(0, baseline) && positions[1].y() == baseline &&
            (QChar(second).isSpace() || both.width == positions[1].x() + last.advance)) {
            distance = positions[1].x();
        }
    }
    distances.insert(key, distance);
    return distance;
}

std::optional<CValueGlyphs::SLaidOut> CValueGlyphs::Lay(const QString& text)
{
    if (text.isEmpty() || text.back().isSpace())
        return std::nullopt;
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
            const std::optional<qreal> distance = Distance(previous, character);
            if (!distance)
                return std::nullopt;
            x += *distance;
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
