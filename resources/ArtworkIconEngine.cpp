/*
 * Draws an icon afresh for each request, holding nothing but its number. paint asks pixmap for the
 * picture, pixmap takes the side from actualSize, and CArtwork does the drawing.
 */
#include "resources/ArtworkIconEngine.h"

#include "resources/Artwork.h"

#include <QPainter>
#include <algorithm>

CArtworkIconEngine::CArtworkIconEngine(unsigned id) : id(id) {}

void CArtworkIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state)
{
    const QPixmap picture = pixmap(rect.size(), mode, state);
    // IconPixmap gives a null pixmap for an unknown number or a side of 0 or less.
    if (picture.isNull())
        return;
    QRect place(QPoint(), picture.size());
    // In a rectangle that is not square the picture sits in the middle: 40 x 24 gets a 24 x 24
    // icon with about 8 pixels free on either side.
    place.moveCenter(rect.center());
    painter->drawPixmap(place, picture);
}

QPixmap CArtworkIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QSize square = actualSize(size, mode, state);
    return CArtwork::IconPixmap(id, square.width());
}

// The pictures are square: the largest square that fits.
QSize CArtworkIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
}

QList<QSize> CArtworkIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (int side : CArtwork::kIconSizes)
        sizes.append(QSize(side, side));
    return sizes;
}

QIconEngine* CArtworkIconEngine::clone() const
{
    return new CArtworkIconEngine(id);
}

QString CArtworkIconEngine::key() const
{
    return QStringLiteral("CArtworkIconEngine");
}
