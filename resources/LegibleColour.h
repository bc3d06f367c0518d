#pragma once

#include <QColor>

class QWidget;

// Text colours that stay legible on the theme's background: the colour asked for where it
// stands out enough (a contrast of at least 4.5:1, as legible text needs), otherwise the same
// hue made lighter (on a dark background) or darker (on a light one) until it does.
class CLegibleColour
{
public:
    static constexpr double kMinimumContrast = 4.5;

    // `wanted`, or its nearest shade of the same hue that reaches the minimum contrast on
    // `background`.
    static QColor For(const QColor& wanted, const QColor& background);
    // The same on the window background of `widget`'s palette.
    static QColor On(const QColor& wanted, const QWidget& widget);

    // Relative luminance of an sRGB colour, 0 (black) to 1 (white).
    static double Luminance(const QColor& colour);
    // The contrast ratio of two colours, 1 (the same) to 21 (black on white).
    static double Contrast(const QColor& a, const QColor& b);
};
