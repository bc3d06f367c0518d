#include "resources/LegibleColour.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Halvings of the lightness interval: far finer than one step of an 8-bit channel.
constexpr int kSearchSteps = 24;

double LinearChannel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

double CLegibleColour::Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * LinearChannel(rgb.redF()) + 0.7152 * LinearChannel(rgb.greenF()) +
           0.0722 * LinearChannel(rgb.blueF());
}

double CLegibleColour::Contrast(const QColor& a, const QColor& b)
{
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor CLegibleColour::For(const QColor& wanted, const QColor& background)
{
    if (Contrast(wanted, background) >= kMinimumContrast)
        return wanted;
    // Towards white or towards black, whichever end stands out more from the background.
    const bool lighten = Contrast(Qt::white, background) >= Contrast(Qt::black, background);
    const QColor hsl = wanted.toHsl();
    const auto shade = [&](double lightness) {
        return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness);
    };
    // Lightness moves every channel the same way, so the contrast grows steadily towards the
    // end: the nearest shade that is legible is found by halving.
    // The end itself is white or black, and one of them always reaches 4.5:1 (4.58 at worst).
    double near = hsl.lightnessF();
    double far = lighten ? 1.0 : 0.0;
    for (int step = 0; step < kSearchSteps; ++step) {
        const double middle = (near + far) / 2;
        if (Contrast(shade(middle), background) >= kMinimumContrast)
            far = middle;
        else
            near = middle;
    }
    return shade(far);
}

QColor CLegibleColour::On(const QColor& wanted, const QWidget& widget)
{
    return For(wanted, widget.palette().color(QPalette::Window));
}
