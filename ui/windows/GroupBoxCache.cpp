#include "ui/windows/GroupBoxCache.h"

#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>

CGroupBoxCache::CGroupBoxCache(QObject* parent) : QObject(parent) {}

void CGroupBoxCache::Attach(QGroupBox* box)
{
    if (!box || box->isCheckable())
        return;
    pictures[box] = SPicture();
    box->installEventFilter(this);
    QObject::connect(box, &QObject::destroyed, this,
                     [this](QObject* gone) { pictures.erase(gone); });
}

bool CGroupBoxCache::IsCurrent(const QGroupBox& box, const SPicture& picture) const
{
    return !picture.pixmap.isNull() &&
           picture.pixmap.devicePixelRatio() == box.devicePixelRatioF() &&
           picture.pixmap.deviceIndependentSize().toSize() == box.size() &&
           picture.title == box.title();
}

const QPixmap* CGroupBoxCache::Picture(const QGroupBox& box) const
{
    const auto found = pictures.find(&box);
    return found != pictures.end() && IsCurrent(box, found->second) ? &found->second.pixmap
                                                                    : nullptr;
}

void CGroupBoxCache::Draw(QGroupBox& box, SPicture& picture)
{
    const qreal ratio = box.devicePixelRatioF();
    QPixmap pixmap(box.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // The box paints itself into the picture: without its background, without its children.
    drawing = &box;
    box.render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
    drawing = nullptr;
    picture.pixmap = pixmap;
    picture.title = box.title();
    ++drawings;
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
            if (!IsCurrent(*guarded, found->second))
                Draw(*guarded, found->second);
        },
        Qt::QueuedConnection);
}

bool CGroupBoxCache::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = pictures.find(watched);
    if (found == pictures.end() || watched == drawing)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        auto& box = static_cast<QGroupBox&>(*watched);
        if (box.isCheckable())
            return false;
        if (!IsCurrent(box, found->second)) {
            // Drawn once this paint is over (a box cannot be rendered from inside its own paint);
            // until then it paints itself.
            QueueDrawing(box);
            return false;
        }
        QPainter painter(&box);
        painter.drawPixmap(QPoint(), found->second.pixmap);
        return true;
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
        found->second.pixmap = QPixmap();
        return false;
    default:
        return false;
    }
}
