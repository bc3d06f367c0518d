#pragma once

#include <QColor>
#include <QPalette>

// The graph's colours for the window's palette: the chart takes the palette's own background
// and text, and the series get colours chosen for light or dark backgrounds, so every line
// stands out on either.
class CGraphPalette
{
public:
    explicit CGraphPalette(const QPalette& palette);

    bool IsDark() const { return dark; }
    QColor Background() const { return background; }
    QColor Text() const { return text; }
    QColor Grid() const { return grid; }
    QColor Downstream() const;
    QColor Upstream() const;
    QColor Allowance() const;
    // The usage page's texts and bar at 80 % of the allowance and past it: legible as small
    // text (7:1) on the background.
    QColor Warning() const;
    QColor Over() const;

    // The contrast ratio of two colours by their relative luminance (1 to 21).
    static double Contrast(const QColor& a, const QColor& b);

private:
    bool dark;
    QColor background;
    QColor text;
    QColor grid;
};
