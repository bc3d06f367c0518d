// corvalink-export-icons: writes the program's drawn icon as PNG files for the desktop's icon
// theme, so the menu entry shows the same picture as the window and the tray.
//
//   corvalink-export-icons FOLDER   ->  FOLDER/<size>x<size>/apps/corvalink.png
//                                       FOLDER/scalable/apps/corvalink.svg

#include "resources/Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
// The scalable picture's own size: large enough that it is drawn smoothed, as the large PNGs.
constexpr int kScalableSize = 256;

bool WriteScalable(const QString& folder)
{
    const QString appsFolder = folder + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(appsFolder))
        return false;
    const QString file = appsFolder + QStringLiteral("/corvalink.svg");
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(kScalableSize, kScalableSize));
    svg.setViewBox(QRect(0, 0, kScalableSize, kScalableSize));
    svg.setTitle(QStringLiteral("Corvalink"));
    QPainter painter;
    if (!painter.begin(&svg) || !CArtwork::PaintIcon(artwork::IDI_ACTIVE, painter, kScalableSize))
        return false;
    return painter.end() && QFileInfo(file).size() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvalink-export-icons FOLDER\n");
        return 2;
    }
    // Drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : kSizes) {
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = sizeFolder + QStringLiteral("/corvalink.png");
        if (!QDir().mkpath(sizeFolder) ||
            !CArtwork::IconPixmap(artwork::IDI_ACTIVE, size).save(file, "PNG")) {
            std::fprintf(stderr, "corvalink-export-icons: writing %s failed\n",
                         file.toLocal8Bit().constData());
            return 1;
        }
    }
    if (!WriteScalable(folder)) {
        std::fprintf(stderr, "corvalink-export-icons: writing the scalable icon failed\n");
        return 1;
    }
    return 0;
}
