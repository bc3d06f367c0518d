#include "samples/SpeedTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// Walks the points of one run between `begin` and `end` and emits, per slice, the lowest and
// the highest point in their time order (one point where they are the same).
template <typename Iterator, typename SliceOf, typename Emit>
void KeepExtremes(Iterator begin, Iterator end, SliceOf sliceOf, Emit emit)
{
    auto it = begin;
    while (it != end) {
        const std::int64_t slice = sliceOf(*it);
        auto low = it;
        auto high = it;
        for (++it; it != end && sliceOf(*it) == slice; ++it) {
            if (it->point.value < low->point.value)
                low = it;
            if (it->point.value > high->point.value)
                high = it;
        }
        if (low == high) {
            emit(*low);
        } else if (low->point.time <= high->point.time) {
            emit(*low);
            emit(*high);
        } else {
            emit(*high);
            emit(*low);
        }
    }
}

// Visits each run of [begin, end) as the iterator range of its points.
template <typename Iterator, typename Visit>
void ForEachRun(Iterator begin, Iterator end, Visit visit)
{
    auto start = begin;
    while (start != end) {
        auto stop = std::next(start);
        while (stop != end && !stop->startsRun)
            ++stop;
        visit(start, stop);
        start = stop;
    }
}

} // namespace

void CSpeedTrack::Add(std::int64_t time, double value)
{
    if (!points.empty() && points.back().point.time == time)
        return; // the same reading again (read from the file and then handed over live)
    while (!points.empty() && points.back().point.time > time) {
        points.pop_back();
        broken = true;
    }
    if (value < 0.0) {
        broken = true;
        return;
    }
    const bool startsRun = broken || points.empty() || time - points.back().point.time > gapSeconds;
    points.push_back({{time, value}, startsRun});
    broken = false;
}

void CSpeedTrack::Clear()
{
    points.clear();
    broken = true;
}

void CSpeedTrack::DropBefore(std::int64_t time)
{
    while (!points.empty() && points.front().point.time < time)
        points.pop_front();
    if (!points.empty())
        points.front().startsRun = true;
}

void CSpeedTrack::Compact(std::int64_t sliceSeconds)
{
    if (sliceSeconds <= 1 || points.empty())
        return;
    std::deque<SStored> kept;
    const auto sliceOf = [sliceSeconds](const SStored& stored) {
        const std::int64_t t = stored.point.time;
        return t >= 0 ? t / sliceSeconds : -((-t + sliceSeconds - 1) / sliceSeconds);
    };
    ForEachRun(points.begin(), points.end(), [&](auto begin, auto end) {
        bool first = true;
        KeepExtremes(begin, end, sliceOf, [&](const SStored& stored) {
            kept.push_back({stored.point, first});
            first = false;
        });
    });
    points.swap(kept);
}

std::vector<CSpeedTrack::Run> CSpeedTrack::Runs(std::int64_t from, std::int64_t to,
                                                int columns) const
{
    std::vector<Run> runs;
    if (to <= from || columns < 1)
        return runs;
    const auto begin = std::lower_bound(
        points.begin(), points.end(), from,
        [](const SStored& stored, std::int64_t t) { return stored.point.time < t; });
    const auto end =
        std::upper_bound(begin, points.end(), to, [](std::int64_t t, const SStored& stored) {
            return t < stored.point.time;
        });
    const double columnsPerSecond = static_cast<double>(columns) / static_cast<double>(to - from);
    const auto columnOf = [from, columnsPerSecond](const SStored& stored) {
        return static_cast<std::int64_t>(
            std::floor(static_cast<double>(stored.point.time - from) * columnsPerSecond));
    };
    ForEachRun(begin, end, [&](auto runBegin, auto runEnd) {
        Run run;
        KeepExtremes(runBegin, runEnd, columnOf,
                     [&run](const SStored& stored) { run.push_back(stored.point); });
        runs.push_back(std::move(run));
    });
    return runs;
}

std::optional<CSpeedTrack::SPoint> CSpeedTrack::Nearest(std::int64_t time, std::int64_t reach) const
{
    const auto after = std::lower_bound(
        points.begin(), points.end(), time,
        [](const SStored& stored, std::int64_t t) { return stored.point.time < t; });
    std::optional<SPoint> best;
    const auto consider = [&](const SStored& stored) {
        const std::int64_t distance = std::llabs(stored.point.time - time);
        if (distance <= reach && (!best || distance < std::llabs(best->time - time)))
            best = stored.point;
    };
    if (after != points.end())
        consider(*after);
    if (after != points.begin())
        consider(*std::prev(after));
    return best;
}

std::optional<double> CSpeedTrack::Highest(std::int64_t from, std::int64_t to) const
{
    std::optional<double> highest;
    for (const SStored& stored : points) {
        if (stored.point.time < from || stored.point.time > to)
            continue;
        if (!highest || stored.point.value > *highest)
            highest = stored.point.value;
    }
    return highest;
}
