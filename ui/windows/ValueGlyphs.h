#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QSizeF>
#include <optional>

class QPaintDevice;

// The values' texts of one font, put together from the glyphs of their characters as Qt's own
// layout places them: each character is shaped once, and each pair of neighbours is learnt from
// the first text that holds it (every pair of figures at once, beforehand), so a new reading's
// texts take no shaping at all. A pair keeps its kerning; a text with a character that its
// neighbours change (a ligature, a mark, right-to-left script, a glyph of another font, a pair
// placed differently in two texts) or that ends in a blank is left to the caller's own layout.
class CValueGlyphs
{
public:
    // `device` is where the texts are drawn (its resolution chooses the font's engine).
    CValueGlyphs(const QFont& font, const QPaintDevice& device);

    // The glyphs are those of `font` on `device` (whose resolution may change with its screen).
    bool IsFor(const QFont& font, const QPaintDevice& device) const;

    struct SLaidOut
    {
        QGlyphRun glyphs; // from the text's top left; y is the baseline
        QSizeF size;      // as QStaticText gives it: the advance and the line's height
    };
    // `text` laid out, or nothing where its characters do not simply follow one another.
    std::optional<SLaidOut> Lay(const QString& text);

    // How many texts it has shaped so far, characters alone included (for tests).
    int Shaped() const { return shaped; }

private:
    struct SGlyph
    {
        quint32 index = 0;
        qreal advance = 0; // alone, at the end of a text
        bool plain = false;
    };
    struct SLine;

    SLine LayOut(const QString& text) const;
    SGlyph GlyphOf(char16_t character);
    // The distances of `text`'s neighbours from one layout of it; false where its characters
    // are not the font's glyphs one for one along the baseline.
    bool Learn(const QString& text);

    const QFont font;
    const QPaintDevice& device;
    const int resolution; // the device's when the glyphs were laid out
    QRawFont rawFont;
    qreal baseline = 0;
    qreal height = 0;
    QHash<char16_t, SGlyph> glyphs;
    QHash<quint32, std::optional<qreal>> distances; // of a pair's second glyph from its first
    mutable int shaped = 0;
};
