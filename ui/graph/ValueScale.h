#pragma once

// The speed axis: from 0 to a round top above the highest value shown, in steps of 1, 2 or 5
// times a power of ten, so that a 39 KB/s line fills the chart instead of lying at its floor.
struct SValueScale
{
    double step = 1.0;
    double top = 5.0;

    static constexpr int kMostSteps = 6;

    // The scale for values up to `highest` (in the unit shown); at least one step.
    static SValueScale For(double highest);
    int Steps() const;
};
