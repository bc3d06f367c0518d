#include "ui/app/MonitorStyle.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace {

// Two chevrons pointing right (a row of menus goes on) or down (a column does).
QIcon DrawOverflowArrows(bool pointingDown, const QColor& colour)
{
    constexpr int size = CMonitorStyle::kIconSize;
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrows;
    for (const double start : {4.0, 8.5}) {
        arrows.moveTo(start, 4.5);
        arrows.lineTo(start + 3.5, 8.0);
        arrows.lineTo(start, 11.5);
    }
    if (pointingDown) {
        QTransform turn;
        turn.translate(size, 0);
        turn.rotate(90);
        arrows = turn.map(arrows);
    }
    painter.drawPath(arrows);
    painter.end();
    return QIcon(picture);
}

// The Fusion style's group box frame.
const char* const kGroupBoxFrame = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

// A number as Qt's pixmap cache keys spell it: each byte from the lowest, low digit first.
template <typename Number> QString KeyDigits(Number value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    QString digits;
    for (std::size_t byte = 0; byte < sizeof value; ++byte) {
        const auto bits = static_cast<unsigned>((value >> (8 * byte)) & 0xFFu);
        digits += QLatin1Char(kDigits[bits & 0xFu]);
        digits += QLatin1Char(kDigits[bits >> 4]);
    }
    return digits;
}

// The key under which QPixmap's loading of `path` looks in the pixmap cache first. Should a
// later Qt spell it otherwise, the style reads the file itself as before: the plugins load,
// nothing else changes.
QString PixmapCacheKey(const QFileInfo& file)
{
    constexpr unsigned kPixmapType = 0; // QPlatformPixmap::PixmapType
    return QStringLiteral("qt_pixmap") + file.absoluteFilePath() +
           KeyDigits(static_cast<unsigned>(file.lastModified().toSecsSinceEpoch())) +
           KeyDigits(static_cast<quint64>(file.size())) + KeyDigits(kPixmapType);
}

void CacheGroupBoxFrame()
{
    const QFileInfo file(QString::fromLatin1(kGroupBoxFrame));
    if (!file.exists())
        return;
    QImageReader reader(file.filePath(), "png");
    reader.setAutoDetectImageFormat(false); // the PNG reader alone, no plugins
    const QImage frame = reader.read();
    if (!frame.isNull())
        QPixmapCache::insert(PixmapCacheKey(file), QPixmap::fromImage(frame));
}

} // namespace

CMonitorStyle::CMonitorStyle()
{
    CacheGroupBoxFrame();
}

QIcon CMonitorStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                  const QWidget* widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton ||
        standardIcon == SP_ToolBarVerticalExtensionButton) {
        const QPalette palette = widget ? widget->palette() : standardPalette();
        return DrawOverflowArrows(standardIcon == SP_ToolBarVerticalExtensionButton,
                                  palette.color(QPalette::ButtonText));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
