#include "ui/graph/ValueScale.h"

#include <cmath>

namespace {

constexpr double kMultipliers[] = {1.0, 2.0, 5.0};
constexpr double kSmallest = 1.0; // an idle line still has a scale of 1 unit a step

} // namespace

SValueScale SValueScale::For(double highest)
{
    if (!(highest > 0.0) || !std::isfinite(highest))
        return {kSmallest, kSmallest * kMostSteps};
    const double rough = highest / kMostSteps;
    double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (;;) {
        for (double multiplier : kMultipliers) {
            const double step = multiplier * decade;
            if (step * kMostSteps >= highest) {
                const double top = std::ceil(highest / step - 1e-9) * step;
                // Room above the highest value, so a peak does not touch the frame.
                return {step, top > highest ? top : top + step};
            }
        }
        decade *= 10.0;
    }
}

int SValueScale::Steps() const
{
    return static_cast<int>(std::lround(top / step));
}
