/*
 * Keeps readings as a time-ordered queue of buckets and answers range queries from it. Add puts
 * readings in at the back, Append joins a later track, and Compact and DropBefore shrink the
 * queue. Columns and Stats both select buckets through Within and weight means by reading count.
 * The flag for a pending break passes from an unknown value to the next reading, whose bucket then
 * carries it as startsRun.
 */
#include "samples/SpeedTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// The slice of `time`, rounded down for times before the epoch too.
std::int64_t SliceOf(std::int64_t time, std::int64_t sliceSeconds)
{
    // Plain division would round towards zero and put -1 and 1 in one slice. With slices of 60, -1
    // and -60 give -1, and -61 gives -2.
    return time >= 0 ? time / sliceSeconds : -((-time + sliceSeconds - 1) / sliceSeconds);
}

} // namespace

void CSpeedTrack::SBucket::Merge(const SBucket& other)
{
    // The other bucket must be the later one: first and startsRun stay as they are, so the merged
    // bucket keeps its slice and its place in the run.
    last = other.last;
    low = std::min(low, other.low);
    high = std::max(high, other.high);
    sum += other.sum;
    count += other.count;
}

void CSpeedTrack::Add(std::int64_t time, double value, std::int64_t sliceSeconds)
{
    if (!buckets.empty() && buckets.back().last == time)
        return; // the same reading again (read from the file and then handed over live)
    // A bucket goes whole: with one spanning 0 to 50, a reading at 30 drops its earlier readings
    // too. This keeps the queue in time order, which the searches in Within rely on.
    while (!buckets.empty() && buckets.back().last > time) {
        buckets.pop_back();
        broken = true;
    }
    if (value < 0.0) {
        broken = true;
        // Remembered apart from broken, which the first reading resets; Append needs it to know
        // that this track cannot continue the one before it.
        brokenBeforeFirst = brokenBeforeFirst || buckets.empty();
        return;
    }
    // Measured from the last reading, not from where its bucket starts: a compacted bucket
    // spans a slice, and the next reading follows its end.
    const bool startsRun = broken || buckets.empty() || time - buckets.back().last > gapSeconds;
    const SBucket reading{time, time, value, value, value, 1, startsRun};
    // An empty queue always sets startsRun, so back() is not reached without a bucket.
    if (sliceSeconds > 1 && !startsRun &&
        SliceOf(buckets.back().first, sliceSeconds) == SliceOf(time, sliceSeconds))
        buckets.back().Merge(reading);
    else
        buckets.push_back(reading);
    broken = false;
}

void CSpeedTrack::Clear()
{
    buckets.clear();
    broken = true;
    brokenBeforeFirst = false;
}

void CSpeedTrack::Append(const CSpeedTrack& later)
{
    // A track without buckets can still carry a break, which must reach the next reading added
    // here.
    if (later.buckets.empty()) {
        broken = broken || later.broken;
        brokenBeforeFirst = brokenBeforeFirst || (buckets.empty() && later.brokenBeforeFirst);
        return;
    }
    const bool wasEmpty = buckets.empty();
    // The first bucket of a track is marked as starting a run because nothing preceded it there,
    // so its flag is worked out anew against this track's end.
    const bool startsRun = later.brokenBeforeFirst || broken || wasEmpty ||
                           later.buckets.front().first - buckets.back().last > gapSeconds;
    buckets.insert(buckets.end(), later.buckets.begin(), later.buckets.end());
    buckets[buckets.size() - later.buckets.size()].startsRun = startsRun;
    if (wasEmpty)
        brokenBeforeFirst = later.brokenBeforeFirst;
    broken = later.broken;
}

void CSpeedTrack::DropBefore(std::int64_t time)
{
    while (!buckets.empty() && buckets.front().last < time)
        buckets.pop_front();
    // Its predecessor is gone, so there is nothing left for it to continue.
    if (!buckets.empty())
        buckets.front().startsRun = true;
}

void CSpeedTrack::Compact(std::int64_t sliceSeconds)
{
    if (sliceSeconds <= 1 || buckets.empty())
        return;
    std::deque<SBucket> kept;
    for (const SBucket& bucket : buckets) {
        // The slice is taken from the merged bucket's first reading: with slices of 60, buckets at
        // 0, 20 and 40 become one, and 60 opens the next.
        if (!kept.empty() && !bucket.startsRun &&
            SliceOf(kept.back().first, sliceSeconds) == SliceOf(bucket.first, sliceSeconds))
            kept.back().Merge(bucket);
        else
            kept.push_back(bucket);
    }
    buckets.swap(kept);
}

std::pair<CSpeedTrack::Iterator, CSpeedTrack::Iterator> CSpeedTrack::Within(std::int64_t from,
                                                                            std::int64_t to) const
{
    // Buckets that merely overlap the span count whole: one from 50 to 70 is included when the
    // span starts at 60.
    const auto begin =
        std::lower_bound(buckets.begin(), buckets.end(), from,
                         [](const SBucket& bucket, std::int64_t t) { return bucket.last < t; });
    const auto end =
        std::upper_bound(begin, buckets.end(), to,
                         [](std::int64_t t, const SBucket& bucket) { return t < bucket.first; });
    return {begin, end};
}

std::vector<CSpeedTrack::SColumn> CSpeedTrack::Columns(std::int64_t from, std::int64_t to,
                                                       int columns) const
{
    std::vector<SColumn> result;
    if (to <= from || columns < 1)
        return result;
    const double columnsPerSecond = static_cast<double>(columns) / static_cast<double>(to - from);
    const auto columnOf = [&](const SBucket& bucket) {
        const auto column = static_cast<std::int64_t>(
            std::floor(static_cast<double>(bucket.Middle() - from) * columnsPerSecond));
        // For 0 to 100 in 10 columns, a middle of 55 falls in column 5, and 100 would give 10, so
        // it is held at 9. A bucket overlapping the start may have its middle before it and goes
        // to column 0.
        return static_cast<int>(std::clamp<std::int64_t>(column, 0, columns - 1));
    };
    const auto [begin, end] = Within(from, to);
    double sum = 0.0;
    std::int64_t count = 0;
    for (auto it = begin; it != end; ++it) {
        const int column = columnOf(*it);
        if (result.empty() || result.back().index != column) {
            // A column's mean is set once the next column opens; the last one gets its mean after
            // the loop.
            if (!result.empty())
                result.back().mean = sum / static_cast<double>(count);
            result.push_back({column, 0.0, it->low, it->high, it->first, it->last,
                              !it->startsRun && it != begin});
            sum = 0.0;
            count = 0;
        } else {
            SColumn& open = result.back();
            open.low = std::min(open.low, it->low);
            open.high = std::max(open.high, it->high);
            open.last = it->last;
            // A run that starts inside the column breaks its line there.
            open.joinsPrevious = open.joinsPrevious && !it->startsRun;
        }
        sum += it->sum;
        count += it->count;
    }
    if (!result.empty())
        result.back().mean = sum / static_cast<double>(count);
    return result;
}

std::optional<CSpeedTrack::SStats> CSpeedTrack::Stats(std::int64_t from, std::int64_t to) const
{
    const auto [begin, end] = Within(from, to);
    if (begin == end)
        return std::nullopt;
    SStats stats{begin->low, 0.0, begin->high};
    double sum = 0.0;
    std::int64_t count = 0;
    for (auto it = begin; it != end; ++it) {
        stats.low = std::min(stats.low, it->low);
        stats.high = std::max(stats.high, it->high);
        sum += it->sum;
        count += it->count;
    }
    // Dividing by readings, not buckets, keeps thinning from shifting the mean: three readings
    // summing to 30 and one of 50 give 20, not 30.
    stats.mean = sum / static_cast<double>(count);
    return stats;
}
