#pragma once

// Looks at a picture of the speed chart for what the old drawing did wrong: a pixel column filled
// from the floor to the top (a burst drawn as a wall), or one mostly in the line's own colour
// rather than the faint band's. The grid's columns and the outages' shades are not looked at.
#include "ui/graph/GraphPalette.h"
#include "ui/graph/SpeedChart.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace graph_walls {

inline bool Near(const QColor& a, const QColor& b)
{
    constexpr int kNear = 60;
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           kNear;
}

// The columns of `image` (the chart grabbed) that are walls on the background `base`.
inline int Walls(const CSpeedChart& chart, const QImage& image, const QColor& base)
{
    const QColor line = CGraphPalette(chart.palette()).Downstream();
    const QRect plot = chart.PlotArea().adjusted(2, 2, -2, -2);
    const auto other = [&chart](int x) {
        for (const CTimeTicks::STick& tick : chart.Ticks())
            if (std::abs(chart.XOf(tick.time) - x) <= 1)
                return true;
        for (const COutageTrack::SOutage& outage : chart.OutagesShown())
            if (x >= chart.XOf(outage.from) - 1 &&
                x <= std::max(chart.XOf(outage.to), chart.XOf(outage.from) + 2) + 1)
                return true;
        return false;
    };
    constexpr int kBackgroundRun = 5;
    int walls = 0;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        if (other(x))
            continue;
        int longest = 0;
        int run = 0;
        int solid = 0; // in the line's own colour, not the faint band's
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            run = pixel == base ? run + 1 : 0;
            longest = std::max(longest, run);
            solid += Near(pixel, line) ? 1 : 0;
        }
        walls += longest < kBackgroundRun || solid > plot.height() / 2 ? 1 : 0;
    }
    return walls;
}

} // namespace graph_walls
