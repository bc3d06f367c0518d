#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The values of one quantity over the graph's span (a speed or a line rate), in runs: a run ends
// where the value was unknown (the line or the link down) or where two readings are further
// apart than the gap (the program was not running), and no line is ever drawn from one run to
// the next. Readings are kept as buckets (count, sum, lowest, highest), so thinning a long span
// keeps the mean as well as the spread. Plain C++, so the arithmetic is tested without a display.
class CSpeedTrack
{
public:
    // One pixel column: the mean of the readings in it, their lowest and highest, and whether
    // its line continues from the column drawn before it.
    struct SColumn
    {
        int index;
        double mean;
        double low;
        double high;
        std::int64_t first; // the times of its first and last reading
        std::int64_t last;
        bool joinsPrevious;

        bool operator==(const SColumn&) const = default;
    };
    struct SStats
    {
        double low;
        double mean;
        double high;
    };

    explicit CSpeedTrack(std::int64_t gapSeconds = 40) : gapSeconds(gapSeconds) {}
    void SetGap(std::int64_t seconds) { gapSeconds = seconds; }

    // A value at `time`; a negative value is unknown and ends the run. A reading older than the
    // last one (the clock was set back) drops the readings after it. With `sliceSeconds` above
    // 1 a reading in the last bucket's slice of the same run joins that bucket, as Compact would
    // merge it.
    void Add(std::int64_t time, double value, std::int64_t sliceSeconds = 0);
    void Clear();
    void DropBefore(std::int64_t time);
    // Appends the readings of a track that begins after this one ends (the next day's file,
    // read apart): the first of them continues the last run when no gap or unknown value lies
    // between.
    void Append(const CSpeedTrack& later);
    // Merges the buckets of each run in each slice of `sliceSeconds` (slices fixed to the clock,
    // so compacting again changes nothing): memory stays bounded whatever the poll interval.
    void Compact(std::int64_t sliceSeconds);
    std::size_t Size() const { return buckets.size(); }

    // The columns with readings from `from` to `to` when the span is cut into `columns`
    // columns, in time order: never more than `columns`, however many runs there are.
    std::vector<SColumn> Columns(std::int64_t from, std::int64_t to, int columns) const;
    // The lowest, mean and highest value from `from` to `to`; none without a reading there.
    std::optional<SStats> Stats(std::int64_t from, std::int64_t to) const;

private:
    struct SBucket
    {
        std::int64_t first;
        std::int64_t last;
        double low;
        double high;
        double sum;
        std::int64_t count;
        bool startsRun;

        void Merge(const SBucket& other);
        std::int64_t Middle() const { return first + (last - first) / 2; }
    };
    using Iterator = std::deque<SBucket>::const_iterator;
    std::pair<Iterator, Iterator> Within(std::int64_t from, std::int64_t to) const;

    std::int64_t gapSeconds;
    std::deque<SBucket> buckets;
    bool broken = true;             // the next reading starts a run
    bool brokenBeforeFirst = false; // an unknown value came before the first bucket
};
