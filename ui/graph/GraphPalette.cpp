/*
 * Derives the graph's colours from a widget palette: one test of the background's lightness picks
 * the light or the dark variant of each series colour. The grid is mixed from background and text
 * once, at construction. Contrast stands apart, as a static measure on two given colours.
 */
#include "ui/graph/GraphPalette.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDarkBelowLightness = 128;
constexpr double kGridShare = 0.2; // of the text colour in the background's

// The sRGB channel as linear light.
double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) +
           0.0722 * Linear(colour.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double shareOfB)
{
    const auto channel = [shareOfB](int x, int y) {
        // With a share of 0.2, 255 moves towards 0 by 51 and gives 204.
        return static_cast<int>(std::lround(x + (y - x) * shareOfB));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

} // namespace

// grid is mixed from background and text, so those two must stay declared before it.
CGraphPalette::CGraphPalette(const QPalette& palette)
    : dark(palette.color(QPalette::Base).lightness() < kDarkBelowLightness),
      background(palette.color(QPalette::Base)), text(palette.color(QPalette::Text)),
      grid(Mix(background, text, kGridShare))
{
}

QColor CGraphPalette::Downstream() const
{
    return dark ? QColor(0x5c, 0xb8, 0xff) : QColor(0x00, 0x4f, 0xa3);
}

QColor CGraphPalette::Upstream() const
{
    return dark ? QColor(0xff, 0xa8, 0x4d) : QColor(0xa8, 0x3b, 0x00);
}

QColor CGraphPalette::Allowance() const
{
    return dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xb0, 0x00, 0x20);
}

QColor CGraphPalette::Warning() const
{
    return dark ? QColor(0xff, 0xc8, 0x57) : QColor(0x6b, 0x41, 0x00);
}

QColor CGraphPalette::Over() const
{
    return dark ? QColor(0xff, 0xa3, 0xa3) : QColor(0x9a, 0x00, 0x00);
}

double CGraphPalette::Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // White against black gives 1.05 / 0.05 = 21, equal colours give 1; max and min make the
    // argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
