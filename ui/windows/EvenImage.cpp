/*
 * Tells whether a picture is one flat colour by comparing raw 32-bit pixels, stopping at the first
 * that differs.
 */
#include "ui/windows/EvenImage.h"

#include <QImage>

bool IsEvenImage(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}
