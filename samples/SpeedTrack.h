#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The values of one quantity over the graph's span (a speed or a line rate), in runs: a run ends
// where the value was unknown (the line or the link down) or where two readings are further
// apart than the gap (the program was not running), and no line is ever drawn from one run to
// the next. Plain C++, so the arithmetic is tested without a display.
class CSpeedTrack
{
public:
    struct SPoint
    {
        std::int64_t time; // seconds since the epoch
        double value;

        bool operator==(const SPoint&) const = default;
    };
    using Run = std::vector<SPoint>;

    explicit CSpeedTrack(std::int64_t gapSeconds = 40) : gapSeconds(gapSeconds) {}
    void SetGap(std::int64_t seconds) { gapSeconds = seconds; }

    // A value at `time`; a negative value is unknown and ends the run. A reading older than the
    // last one (the clock was set back) drops the points after it.
    void Add(std::int64_t time, double value);
    void Clear();
    void DropBefore(std::int64_t time);
    // Keeps the lowest and the highest point of each run in each slice of `sliceSeconds`
    // (slices fixed to the clock, so compacting again changes nothing): memory stays bounded
    // whatever the poll interval, and peaks stay visible.
    void Compact(std::int64_t sliceSeconds);
    std::size_t Size() const { return points.size(); }

    // The runs from `from` to `to`, with at most the lowest and the highest point per column when
    // the span is cut into `columns` columns.
    std::vector<Run> Runs(std::int64_t from, std::int64_t to, int columns) const;
    // The known value nearest to `time` within `reach` seconds.
    std::optional<SPoint> Nearest(std::int64_t time, std::int64_t reach) const;
    std::optional<double> Highest(std::int64_t from, std::int64_t to) const;

private:
    struct SStored
    {
        SPoint point;
        bool startsRun;
    };

    std::int64_t gapSeconds;
    std::deque<SStored> points;
    bool broken = true; // the next point starts a run
};
