#include "resources/Artwork.h"

#include "resources/ArtworkIconEngine.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// The icons are drawn on a 32 x 32 grid and scaled to each size.
constexpr int kGrid = 32;

const QColor kBeige(0xE6, 0xD8, 0xAE);
const QColor kBeigeShade(0x9A, 0x8A, 0x5E);
const QColor kScreen(0x20, 0x38, 0x48);
const QColor kBlue(0x20, 0x50, 0xF0);
const QColor kGreen(0x20, 0xC0, 0x30);
const QColor kRed(0xE0, 0x20, 0x20);

void DrawComputer(QPainter& painter, const QRect& monitor, const QRect& base)
{
    painter.setPen(QPen(kBeigeShade, 1));
    painter.setBrush(kBeige);
    painter.drawRect(monitor.adjusted(0, 0, -1, -1));
    painter.drawRect(base.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kScreen);
    painter.drawRect(monitor.adjusted(2, 2, -2, -2));
    // A drive slot on the base.
    painter.setBrush(kBeigeShade);
    painter.drawRect(QRect(base.right() - 5, base.top() + 1, 4, 1));
}

void DrawIcon(QPainter& painter, bool active)
{
    painter.fillRect(QRect(0, 0, kGrid, kGrid), Qt::black);
    // The higher computer behind, then the one in front.
    DrawComputer(painter, QRect(18, 1, 13, 10), QRect(17, 11, 15, 4));
    DrawComputer(painter, QRect(2, 14, 13, 11), QRect(1, 25, 15, 5));
    // The network between them: a staircase of three blocks.
    const QColor outer = active ? kBlue : kRed;
    const QRect steps[] = {{17, 23, 4, 4}, {21, 19, 4, 4}, {25, 15, 4, 4}};
    const QColor colours[] = {outer, kGreen, outer};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(colours[i]);
        painter.drawRect(steps[i]);
    }
}

bool IsIconId(unsigned id)
{
    return id == artwork::IDI_ACTIVE || id == artwork::IDI_IDLE;
}

void DrawLogo(QPainter& painter)
{
    painter.fillRect(QRect(0, 0, CArtwork::kLogoWidth, CArtwork::kLogoHeight), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);

    // The largest letters that leave room for the trail on the left and the depth on the right:
    // the outline is made once at the largest size and scaled down, as a font made at every
    // size tried would stay in the font cache for as long as the program runs.
    constexpr int kLargestLetters = 46;
    constexpr double kRoom = CArtwork::kLogoWidth - 30;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(kLargestLetters);
    QPainterPath name;
    name.addText(0, 0, font, QStringLiteral("Corvalink"));
    const double width = name.boundingRect().width();
    if (width > kRoom) {
        name = QTransform::fromScale(kRoom / width, kRoom / width).map(name);
    }
    const QRectF bounds = name.boundingRect();
    const QPointF origin((CArtwork::kLogoWidth - bounds.width()) / 2 - bounds.left() + 8,
                         (CArtwork::kLogoHeight - bounds.height()) / 2 - bounds.top() - 2);
    const QPainterPath placed = name.translated(origin);

    // The fading trail of copies behind the name.
    for (int copy = 5; copy >= 1; --copy) {
        QColor trail(0x10, 0x40, 0xC0);
        trail.setAlphaF(0.10 + 0.08 * (5 - copy));
        painter.fillPath(placed.translated(-5.0 * copy, -1.5 * copy), trail);
    }
    // Depth: a dark extrusion to the lower right.
    for (int step = 3; step >= 1; --step) {
        painter.fillPath(placed.translated(step, step), QColor(0x00, 0x14, 0x50));
    }
    // The glossy face: deep blue below, light above, with a bright band across the top.
    QLinearGradient face(0, origin.y() + bounds.top(), 0, origin.y() + bounds.bottom());
    face.setColorAt(0.0, QColor(0xB8, 0xDC, 0xFF));
    face.setColorAt(0.45, QColor(0x40, 0x90, 0xFF));
    face.setColorAt(0.55, QColor(0x10, 0x48, 0xD0));
    face.setColorAt(1.0, QColor(0x08, 0x28, 0x90));
    painter.fillPath(placed, face);
    painter.setPen(QPen(QColor(0xD0, 0xE8, 0xFF, 160), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(placed);
}

QPainterPath HandPath()
{
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    // The pointing finger, its tip at the hot spot.
    hand.addRoundedRect(QRectF(9.5, 1, 5, 17), 2.5, 2.5);
    // The folded fingers and the palm.
    hand.addRoundedRect(QRectF(14, 10, 5, 10), 2, 2);
    hand.addRoundedRect(QRectF(18, 11, 5, 10), 2, 2);
    hand.addRoundedRect(QRectF(22, 13, 5, 9), 2, 2);
    hand.addRoundedRect(QRectF(9.5, 16, 17.5, 14), 3, 3);
    // The thumb.
    QPainterPath thumb;
    thumb.moveTo(10, 19);
    thumb.lineTo(6, 15.5);
    thumb.quadTo(3.5, 14.5, 3.5, 17.5);
    thumb.lineTo(10, 28);
    thumb.closeSubpath();
    hand.addPath(thumb);
    return hand.simplified();
}

} // namespace

QPixmap CArtwork::IconPixmap(unsigned id, int size)
{
    if (!IsIconId(id) || size <= 0) {
        return QPixmap();
    }
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    PaintIcon(id, painter, size);
    return pixmap;
}

bool CArtwork::PaintIcon(unsigned id, QPainter& painter, int size)
{
    if (!IsIconId(id) || size <= 0) {
        return false;
    }
    painter.scale(static_cast<double>(size) / kGrid, static_cast<double>(size) / kGrid);
    // Small sizes stay crisp on the grid; large ones are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, size > kGrid);
    DrawIcon(painter, id == artwork::IDI_ACTIVE);
    return true;
}

QIcon CArtwork::Icon(unsigned id)
{
    if (!IsIconId(id)) {
        return QIcon();
    }
    return QIcon(new CArtworkIconEngine(id));
}

QPixmap CArtwork::Logo(qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap logo(qRound(kLogoWidth * ratio), qRound(kLogoHeight * ratio));
    logo.setDevicePixelRatio(ratio);
    logo.fill(Qt::black);
    QPainter painter(&logo);
    DrawLogo(painter);
    return logo;
}

QCursor CArtwork::HandCursor()
{
    QPixmap pixmap(kGrid, kGrid);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(HandPath());
    painter.end();
    return QCursor(pixmap, kHandHotSpotX, kHandHotSpotY);
}
