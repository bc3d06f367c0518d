// The icon theme's pictures as the build writes them: the scalable SVG shows the same picture as
// the PNG sizes, so a launcher on a scaled display draws the program's own icon sharply.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

const QString kIconFolder = QStringLiteral(CORVALINK_ICON_DIR);

// The mean difference of two pictures of one size, 0 (the same) to 255 per channel.
double MeanDifference(const QImage& a, const QImage& b)
{
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                     std::abs(p.blue() - q.blue());
        }
    }
    return total / (3.0 * a.width() * a.height());
}

QImage RenderScalable(int size)
{
    QSvgRenderer svg(kIconFolder + QStringLiteral("/scalable/apps/corvalink.svg"));
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!svg.isValid())
        return QImage();
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

TEST(DesktopIconTest, TheScalableIconIsTheSamePictureAsTheLargePng)
{
    const QImage png = QImage(kIconFolder + QStringLiteral("/256x256/apps/corvalink.png"))
                           .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(256, 256));
    const QImage svg = RenderScalable(256);
    ASSERT_FALSE(svg.isNull()) << "not a valid SVG";
    EXPECT_LT(MeanDifference(svg, png), 1.0);
    // Not a blank or a single colour: the two computers and the network are there.
    EXPECT_NE(svg.pixelColor(4, 4), svg.pixelColor(200, 24));
}

TEST(DesktopIconTest, TheScalableIconIsSquareAndNamed)
{
    QSvgRenderer svg(kIconFolder + QStringLiteral("/scalable/apps/corvalink.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox().width(), svg.viewBox().height());
    QFile file(kIconFolder + QStringLiteral("/scalable/apps/corvalink.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<title>Corvalink</title>"));
}

} // namespace
