#pragma once

#include "ui/windows/ValueGlyphs.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <memory>
#include <vector>

class CClickableLabel;
class CGroupBoxCache;
class QGroupBox;

// Draws the value labels of one group box in one opaque widget laid over them. The labels stay,
// hidden, for their places, looks and clicks; each value keeps its text laid out, and a new text
// repaints only the part of that value's rectangle where its glyphs changed. A label's own
// painting would shape its text and open a painter for it, and repaint the box and window
// beneath it, on every change. The texts are put together from their characters' glyphs
// (CValueGlyphs), so a new reading shapes nothing; QStaticText lays out a text whose characters do
// not simply follow one another.
class CValuePanel : public QWidget
{
public:
    CValuePanel(QGroupBox& box, CGroupBoxCache& boxPictures);

    // `label` is drawn by the panel from now on, with its text until SetText gives another; the
    // panel grows to cover it.
    void Take(CClickableLabel& label);
    // `text` is drawn for `label` from now on: its rectangle is drawn again.
    void SetText(const CClickableLabel& label, const QString& text);

    // The text drawn for `label`, as it is laid out now (for tests).
    QString DrawnText(const CClickableLabel& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct SValue
    {
        CClickableLabel* label = nullptr;
        QRect area; // in the panel
        QString drawn;
        bool current = false;            // `drawn` is laid out
        std::optional<QGlyphRun> glyphs; // the text from its characters' glyphs, or else
        QStaticText text;                // its own layout
        QSizeF size;
    };

    // A value's glyphs as they are drawn: the run and where it starts in the panel.
    struct SPlacedGlyphs
    {
        QGlyphRun run;
        QPointF origin;
    };

    void Bring(SValue& value);
    // Nothing where the value is not laid out as a run of glyphs.
    std::optional<SPlacedGlyphs> PlacedGlyphs(const SValue& value) const;
    QRect ChangedArea(const SValue& value, const std::optional<SPlacedGlyphs>& before) const;
    CValueGlyphs& GlyphsOf(const QFont& font);
    QPointF TextPosition(const SValue& value) const;
    void PaintBackground(QPainter& painter, const QRect& area);
    void MakeBackground(const QBrush& brush, qreal ratio);
    SValue* ValueAt(const QPoint& point);
    const SValue* ValueOf(const CClickableLabel& label) const;

    QGroupBox& box;
    CGroupBoxCache& boxPictures;
    std::vector<SValue> values;
    std::vector<std::unique_ptr<CValueGlyphs>> fonts; // one per font of the values
    // What lies beneath the values: the window's background with the box's covered part on it.
    struct SBackground
    {
        bool current = false; // made with the box's picture as the box last drew itself
        QBrush brush;         // the window's background it was made with
        qreal ratio = 0;
        QSize size;
        QColor colour;  // the whole of it, where it is one colour
        QImage picture; // else all of it
    };
    SBackground background;
};
