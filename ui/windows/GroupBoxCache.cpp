/*
 * Renders the covered part of each attached group box into a pixmap that PaintCovered can draw
 * cheaply. The box's own paint events drive the work: the event filter finds a picture out of date
 * and queues a drawing, which runs later from the event loop and ends with Drawn. Change events
 * and new areas only mark a picture stale, and PaintCovered returns false until it is redrawn.
 * Attach must come before Cover, which ignores unknown boxes.
 */
#include "ui/windows/GroupBoxCache.h"

#include "ui/windows/EvenImage.h"

#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPointer>

CGroupBoxCache::CGroupBoxCache(QObject* parent) : QObject(parent) {}

void CGroupBoxCache::Attach(QGroupBox* box)
{
    if (!box || box->isCheckable())
        return;
    pictures[box] = SPicture();
    box->installEventFilter(this);
    // When destroyed arrives the QGroupBox part is already gone, so the pointer serves only as a
    // map key.
    QObject::connect(box, &QObject::destroyed, this,
                     [this](QObject* gone) { pictures.erase(gone); });
}

void CGroupBoxCache::Cover(const QGroupBox& box, const QRect& area)
{
    const auto found = pictures.find(&box);
    if (found == pictures.end())
        return;
    // The union is a bounding rectangle: areas at x 0 to 9 and 30 to 39 keep 0 to 39, gap
    // included.
    found->second.covered |= area;
    found->second.drawn = false;
}

bool CGroupBoxCache::IsCurrent(const QGroupBox& box, const SPicture& picture) const
{
    // Size, ratio and title are compared here because the event filter does not watch for them;
    // the changes it does watch clear `drawn`.
    return picture.drawn && picture.ratio == box.devicePixelRatioF() &&
           picture.size == box.size() && picture.title == box.title();
}

bool CGroupBoxCache::PaintCovered(const QGroupBox& box, QPainter& painter,
                                  const QPoint& boxOrigin) const
{
    const auto found = pictures.find(&box);
    if (found == pictures.end() || !IsCurrent(box, found->second))
        return false;
    const SPicture& picture = found->second;
    // A current picture without a pixmap is wholly transparent or has no covered area: nothing to
    // paint, but still a valid answer.
    if (picture.pixmap.isNull())
        return true;
    const QRect covered = (picture.covered & box.rect()).translated(boxOrigin);
    if (picture.even)
        painter.drawTiledPixmap(covered, picture.pixmap);
    else
        painter.drawPixmap(covered.topLeft(), picture.pixmap);
    return true;
}

qsizetype CGroupBoxCache::KeptBytes() const
{
    qsizetype bytes = 0;
    for (const auto& [box, picture] : pictures)
        bytes += picture.pixmap.toImage().sizeInBytes();
    return bytes;
}

namespace {

// The one pixel of an image whose pixels are all the same, or a null image.
QImage EvenPixel(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return IsEvenImage(image) ? image.copy(0, 0, 1, 1) : QImage();
}

} // namespace

void CGroupBoxCache::Draw(QGroupBox& box, SPicture& picture)
{
    const qreal ratio = box.devicePixelRatioF();
    const QRect covered = picture.covered & box.rect();
    picture.pixmap = QPixmap();
    picture.even = false;
    if (!covered.isEmpty()) {
        // In device pixels: a 100 by 20 part at ratio 1.5 takes 150 by 30.
        QPixmap pixmap(covered.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        // The box paints its covered part into the picture: without its background, without
        // its children.
        box.render(&pixmap, QPoint(), QRegion(covered), QWidget::RenderFlags());
        const QImage even = EvenPixel(pixmap.toImage());
        picture.even = !even.isNull();
        if (!picture.even)
            picture.pixmap = pixmap;
        else if (qAlpha(even.pixel(0, 0)) != 0)
            picture.pixmap = QPixmap::fromImage(even);
    }
    picture.drawn = true;
    picture.size = box.size();
    picture.ratio = ratio;
    picture.title = box.title();
    ++drawings;
    // Sent last, when size, ratio and title are stored, so that a slot calling PaintCovered finds
    // the picture current.
    emit Drawn(&box);
}

void CGroupBoxCache::QueueDrawing(QGroupBox& box)
{
    SPicture& picture = pictures[&box];
    if (picture.queued)
        return;
    picture.queued = true;
    QPointer<QGroupBox> guarded(&box);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (!guarded)
                return;
            const auto found = pictures.find(guarded.data());
            if (found == pictures.end())
                return;
            found->second.queued = false;
            // Rendering sends the box a paint event through this object's filter while the picture
            // still counts as stale, which queues one more drawing. This check lets that one end
            // without drawing, so the cycle stops.
            if (!IsCurrent(*guarded, found->second))
                Draw(*guarded, found->second);
        },
        Qt::QueuedConnection);
}

bool CGroupBoxCache::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = pictures.find(watched);
    if (found == pictures.end())
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // The box paints itself; a picture that is out of date is drawn once this paint is over
        // (a box cannot be rendered from inside its own paint).
        auto& box = static_cast<QGroupBox&>(*watched);
        if (!box.isCheckable() && !IsCurrent(box, found->second))
            QueueDrawing(box);
        return false;
    }
    // Whatever changes the look (palette, font, style, enabled state, the window's activation,
    // the desktop's theme) arrives as a change event.
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ThemeChange:
        // Nothing is queued here: the box's next paint does that, so several changes before it
        // cost one drawing.
        found->second.pixmap = QPixmap();
        found->second.drawn = false;
        return false;
    default:
        return false;
    }
}
