#include "ui/windows/ValuePanel.h"

#include "resources/DialogBuilder.h"
#include "ui/windows/EvenImage.h"
#include "ui/windows/GroupBoxCache.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <algorithm>

namespace {

// Pixels beyond a glyph's outline that its drawing may touch.
constexpr int kInkMargin = 2;

} // namespace

CValuePanel::CValuePanel(QGroupBox& box, CGroupBoxCache& boxPictures)
    : QWidget(box.parentWidget()), box(box), boxPictures(boxPictures)
{
    // Everything under the panel is painted by the panel: nothing beneath is painted for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(&boxPictures, &CGroupBoxCache::Drawn, this, [this](const QGroupBox* drawn) {
        if (drawn == &this->box) {
            background.current = false;
            update();
        }
    });
}

void CValuePanel::Take(CClickableLabel& label)
{
    const QRect covered = values.empty() ? label.geometry() : geometry().united(label.geometry());
    setGeometry(covered);
    SValue& taken = values.emplace_back();
    taken.label = &label;
    taken.drawn = label.text();
    for (SValue& value : values)
        value.area = value.label->geometry().translated(-covered.topLeft());
    boxPictures.Cover(box, covered.translated(-box.pos()));
    label.hide();
    raise();
    update();
}

void CValuePanel::SetText(const CClickableLabel& label, const QString& text)
{
    for (SValue& value : values) {
        if (value.label != &label)
            continue;
        const std::optional<SPlacedGlyphs> before = PlacedGlyphs(value);
        value.drawn = text;
        value.current = false;
        // A hidden panel draws nothing; it brings every value up to date when it is shown.
        if (!isVisible())
            continue;
        Bring(value);
        update(ChangedArea(value, before));
    }
}

std::optional<CValuePanel::SPlacedGlyphs> CValuePanel::PlacedGlyphs(const SValue& value) const
{
    if (!value.current || !value.glyphs)
        return std::nullopt;
    return SPlacedGlyphs{*value.glyphs, TextPosition(value)};
}

// Where the value as it is drawn now differs from `before`: across the ink of each glyph that
// is not at the same place in both (counted in from either end), as tall as the value. The
// glyphs around are drawn again within it, clipped, so every pixel in it is as a full paint
// makes it; outside it the two texts put the same glyphs at the same places.
QRect CValuePanel::ChangedArea(const SValue& value,
                               const std::optional<SPlacedGlyphs>& before) const
{
    const std::optional<SPlacedGlyphs> now = PlacedGlyphs(value);
    if (!before || !now)
        return value.area;
    const QList<quint32> was = before->run.glyphIndexes(), is = now->run.glyphIndexes();
    const QList<QPointF> wasAt = before->run.positions(), isAt = now->run.positions();
    const auto same = [&](qsizetype i, qsizetype k) {
        return was[i] == is[k] && before->origin + wasAt[i] == now->origin + isAt[k];
    };
    const qsizetype shorter = std::min(was.size(), is.size());
    qsizetype head = 0;
    while (head < shorter && same(head, head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && same(was.size() - 1 - tail, is.size() - 1 - tail))
        ++tail;
    QRectF ink;
    const auto addInk = [&ink](const SPlacedGlyphs& placed, const QList<quint32>& indexes,
                               const QList<QPointF>& at, qsizetype from, qsizetype to) {
        const QRawFont font = placed.run.rawFont();
        for (qsizetype i = from; i < to; ++i)
            ink |= font.boundingRect(indexes[i]).translated(placed.origin + at[i]);
    };
    addInk(*before, was, wasAt, head, was.size() - tail);
    addInk(*now, is, isAt, head, is.size() - tail);
    if (ink.isEmpty())
        return {};
    // Anti-aliasing and a glyph's place between two pixels reach a little past its outline.
    const QRect across = ink.toAlignedRect().adjusted(-kInkMargin, 0, kInkMargin, 0);
    return QRect(across.left(), value.area.top(), across.width(), value.area.height()) & value.area;
}

QString CValuePanel::DrawnText(const CClickableLabel& label) const
{
    const SValue* value = ValueOf(label);
    return value && value->current ? value->drawn : QString();
}

void CValuePanel::Bring(SValue& value)
{
    if (value.current)
        return;
    const QFont font = value.label->font();
    if (std::optional<CValueGlyphs::SLaidOut> laidOut = GlyphsOf(font).Lay(value.drawn)) {
        value.glyphs = std::move(laidOut->glyphs);
        value.size = laidOut->size;
    } else {
        value.glyphs.reset();
        value.text.setTextFormat(Qt::PlainText);
        value.text.setText(value.drawn);
        value.text.prepare(QTransform(), font);
        value.size = value.text.size();
    }
    value.current = true;
}

CValueGlyphs& CValuePanel::GlyphsOf(const QFont& font)
{
    for (const std::unique_ptr<CValueGlyphs>& glyphs : fonts) {
        if (glyphs->IsFor(font, *this))
            return *glyphs;
    }
    return *fonts.emplace_back(std::make_unique<CValueGlyphs>(font, *this));
}

// Where a label of the same place, font and alignment draws its single line.
QPointF CValuePanel::TextPosition(const SValue& value) const
{
    const Qt::Alignment alignment = value.label->alignment();
    const QSizeF size = value.size;
    const QRectF area(value.area);
    qreal x = area.left();
    if (alignment & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    qreal y = area.top();
    if (alignment & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height();
    else if (alignment & Qt::AlignVCenter)
        y = area.top() + (area.height() - size.height()) / 2;
    return {x, y};
}

// The window's background and the part of the box that lies under `area`: one colour where the
// two make one (the inside of most boxes), else a picture of both, made again when the box is
// drawn anew or the panel's look, size or scale changes.
void CValuePanel::PaintBackground(QPainter& painter, const QRect& area)
{
    const QWidget* window = parentWidget();
    const QBrush& brush = window->palette().brush(window->backgroundRole());
    // The scale of what is painted on (a screen's, or a picture's that the window is rendered to).
    const qreal ratio = painter.deviceTransform().m11();
    if (!background.current || background.brush != brush || background.ratio != ratio ||
        background.size != size())
        MakeBackground(brush, ratio);
    if (background.picture.isNull())
        painter.fillRect(area, background.colour);
    else
        painter.drawImage(QPoint(), background.picture);
}

void CValuePanel::MakeBackground(const QBrush& brush, qreal ratio)
{
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter drawing(&picture);
    drawing.fillRect(rect(), brush);
    // Until the box's picture is drawn the background is asked for again at each paint.
    background.current = boxPictures.PaintCovered(box, drawing, box.pos() - pos());
    drawing.end();
    background.brush = brush;
    background.ratio = ratio;
    background.size = size();
    background.colour = picture.pixelColor(0, 0);
    background.picture = IsEvenImage(picture) ? QImage() : picture;
}

void CValuePanel::paintEvent(QPaintEvent* event)
{
    // The painter keeps within the event's region by itself (its system clip); each value is
    // cut at its label's rectangle, as the label would cut it.
    QPainter painter(this);
    PaintBackground(painter, event->rect());
    for (SValue& value : values) {
        if (!event->region().intersects(value.area))
            continue;
        Bring(value);
        // A repaint within this value is clipped to it by the event's region already.
        painter.setClipping(false);
        if (!value.area.contains(event->rect()))
            painter.setClipRect(value.area);
        painter.setPen(value.label->palette().color(value.label->foregroundRole()));
        if (value.glyphs) {
            painter.drawGlyphRun(TextPosition(value), *value.glyphs);
        } else {
            painter.setFont(value.label->font());
            painter.drawStaticText(TextPosition(value), value.text);
        }
    }
}

void CValuePanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and release of the left button over the value, as on the label.
    SValue* value = ValueAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && value)
        emit value->label->Clicked(value->label->Id());
}

void CValuePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    update();
}

void CValuePanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    background.current = false;
    // A new font or style lays every text out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ApplicationFontChange) {
        for (SValue& value : values)
            value.current = false;
        fonts.clear();
    }
    update();
}

CValuePanel::SValue* CValuePanel::ValueAt(const QPoint& point)
{
    for (SValue& value : values) {
        if (value.area.contains(point))
            return &value;
    }
    return nullptr;
}

const CValuePanel::SValue* CValuePanel::ValueOf(const CClickableLabel& label) const
{
    for (const SValue& value : values) {
        if (value.label == &label)
            return &value;
    }
    return nullptr;
}
