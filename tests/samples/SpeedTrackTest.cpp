// The graph's runs of values: where they break, and how they are summed into the columns drawn.
#include "samples/SpeedTrack.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct SPoint
{
    std::int64_t time;
    double value;

    bool operator==(const SPoint&) const = default;
};
using Run = std::vector<SPoint>;
using Runs = std::vector<Run>;
using SColumn = CSpeedTrack::SColumn;

constexpr std::int64_t kGap = 40;
constexpr std::int64_t kStart = 1798084800;

// The lines drawn from `from` to `to` in one-second columns: each reading at its own column,
// with its value, and a new run wherever a column does not join the one before.
Runs RunsOf(const CSpeedTrack& track, std::int64_t from, std::int64_t to)
{
    Runs runs;
    for (const SColumn& column : track.Columns(from, to, static_cast<int>(to - from))) {
        if (!column.joinsPrevious || runs.empty())
            runs.emplace_back();
        runs.back().push_back({column.first, column.mean});
    }
    return runs;
}

struct SBreakCase
{
    const char* name;
    std::vector<SPoint> added; // a negative value is unknown
    Runs runs;
};

TEST(SpeedTrackTest, RunsBreakWhereValuesAreUnknownOrFarApart)
{
    const std::int64_t t = kStart;
    const std::vector<SBreakCase> cases = {
        {"steady", {{t, 1}, {t + 10, 2}, {t + 20, 3}}, {{{t, 1}, {t + 10, 2}, {t + 20, 3}}}},
        {"unknown between",
         {{t, 1}, {t + 10, -1}, {t + 20, 3}, {t + 30, 4}},
         {{{t, 1}}, {{t + 20, 3}, {t + 30, 4}}}},
        {"just within the gap", {{t, 1}, {t + kGap, 2}}, {{{t, 1}, {t + kGap, 2}}}},
        {"beyond the gap", {{t, 1}, {t + kGap + 1, 2}}, {{{t, 1}}, {{t + kGap + 1, 2}}}},
        {"the same reading twice",
         {{t, 1}, {t + 10, 2}, {t + 10, 2}, {t + 20, 3}},
         {{{t, 1}, {t + 10, 2}, {t + 20, 3}}}},
        {"clock set back",
         {{t, 1}, {t + 10, 2}, {t + 20, 3}, {t + 15, 4}, {t + 25, 5}},
         {{{t, 1}, {t + 10, 2}}, {{t + 15, 4}, {t + 25, 5}}}},
        {"only unknown", {{t, -1}, {t + 10, -1}}, {}},
    };
    for (const SBreakCase& c : cases) {
        CSpeedTrack track(kGap);
        for (const SPoint& point : c.added)
            track.Add(point.time, point.value);
        EXPECT_EQ(RunsOf(track, t - 100, t + 100), c.runs) << c.name;
    }
}

TEST(SpeedTrackTest, EachColumnHoldsTheMeanAndTheSpreadOfItsReadings)
{
    CSpeedTrack track(kGap);
    // Bursts: columns of 100 s hold ten readings, 5, 5, 5, 95 (a burst), 5, 5, 5, 0, 5, 5.
    for (std::int64_t i = 0; i < 1000; ++i) {
        const std::int64_t phase = i % 10;
        track.Add(kStart + i * 10, phase == 3 ? 95.0 : phase == 7 ? 0.0 : 5.0);
    }
    const std::vector<SColumn> columns = track.Columns(kStart, kStart + 10000, 100);
    ASSERT_EQ(columns.size(), 100u);
    for (const SColumn& column : columns) {
        EXPECT_DOUBLE_EQ(column.mean, 13.5) << column.index;
        EXPECT_DOUBLE_EQ(column.low, 0.0) << column.index;
        EXPECT_DOUBLE_EQ(column.high, 95.0) << column.index;
        EXPECT_EQ(column.last - column.first, 90) << column.index;
        EXPECT_EQ(column.joinsPrevious, column.index > 0) << column.index;
    }
    // Wide enough for every reading: each column holds one, mean, low and high alike.
    const std::vector<SColumn> fine = track.Columns(kStart, kStart + 10000, 2000);
    ASSERT_EQ(fine.size(), 1000u);
    EXPECT_DOUBLE_EQ(fine[3].mean, 95.0);
    EXPECT_DOUBLE_EQ(fine[3].low, 95.0);
    // Only the span asked for, and the statistics over it.
    const std::vector<SColumn> stretch = track.Columns(kStart + 5000, kStart + 5990, 1000);
    EXPECT_EQ(stretch.front().first, kStart + 5000);
    EXPECT_EQ(stretch.back().last, kStart + 5990);
    const auto stats = track.Stats(kStart, kStart + 10000);
    ASSERT_TRUE(stats);
    EXPECT_DOUBLE_EQ(stats->low, 0.0);
    EXPECT_DOUBLE_EQ(stats->mean, 13.5);
    EXPECT_DOUBLE_EQ(stats->high, 95.0);
    EXPECT_FALSE(track.Stats(kStart + 20000, kStart + 30000));
}

// However many runs a span has (a link dropping every ten minutes for a week), what is drawn is
// never more than one column per pixel.
TEST(SpeedTrackTest, ManyRunsNeverGiveMoreColumnsThanPixels)
{
    CSpeedTrack track(kGap);
    for (std::int64_t t = 0; t < 604800; t += 10)
        track.Add(kStart + t, t % 600 == 590 ? -1.0 : 100.0);
    for (int width : {400, 760, 3840}) {
        const std::vector<SColumn> columns = track.Columns(kStart, kStart + 604800, width);
        EXPECT_LE(columns.size(), static_cast<std::size_t>(width));
        EXPECT_GE(columns.size(), static_cast<std::size_t>(width) - 1);
    }
    // At ten minutes each drop still breaks the line.
    EXPECT_EQ(RunsOf(track, kStart, kStart + 1190).size(), 2u);
}

TEST(SpeedTrackTest, CompactingBoundsTheBucketsAndKeepsMeansPeaksAndGaps)
{
    CSpeedTrack track(kGap);
    for (std::int64_t i = 0; i < 60480; ++i) {
        if (i == 30000)
            track.Add(kStart + i * 10, -1.0); // a break in the middle
        else
            track.Add(kStart + i * 10, i == 40000 ? 1e6 : static_cast<double>(i % 100));
    }
    const auto before = track.Stats(kStart, kStart + 604800);
    track.Compact(158); // a week in 3840 slices
    EXPECT_LE(track.Size(), 3840u + 2u);
    const auto after = track.Stats(kStart, kStart + 604800);
    ASSERT_TRUE(before && after);
    EXPECT_DOUBLE_EQ(after->mean, before->mean);
    EXPECT_EQ(after->high, 1e6);
    EXPECT_EQ(after->low, 0.0);
    const std::vector<SColumn> columns = track.Columns(kStart, kStart + 604800, 1000);
    const auto breaks = std::count_if(columns.begin(), columns.end(),
                                      [](const SColumn& c) { return !c.joinsPrevious; });
    EXPECT_EQ(breaks, 2) << "the first column and the one after the break";
    const std::size_t size = track.Size();
    track.Compact(158);
    EXPECT_EQ(track.Size(), size) << "compacting again changes nothing";
}

TEST(SpeedTrackTest, OldReadingsGo)
{
    CSpeedTrack track(kGap);
    for (std::int64_t i = 0; i < 10; ++i)
        track.Add(kStart + i * 10, static_cast<double>(i));
    track.DropBefore(kStart + 45);
    EXPECT_EQ(track.Size(), 5u);
    EXPECT_EQ(RunsOf(track, kStart, kStart + 100).front().front(), (SPoint{kStart + 50, 5.0}));
}

// A week at a 1 s interval, compacted into the 7-day span's slices as readings come, stays one
// run: a compacted slice keeps the time of its last reading, so the next one follows it.
TEST(SpeedTrackTest, CompactingLeavesNoFalseBreaks)
{
    constexpr std::int64_t kWeek = 604800;
    constexpr std::int64_t kSlice = kWeek / 3840;
    CSpeedTrack track(kGap);
    for (std::int64_t t = 0; t < kWeek; ++t) {
        track.Add(kStart + t, static_cast<double>(t % 7));
        if (track.Size() > 3 * 3840)
            track.Compact(kSlice);
    }
    const std::vector<SColumn> columns = track.Columns(kStart, kStart + kWeek, 1000);
    EXPECT_EQ(std::count_if(columns.begin(), columns.end(),
                            [](const SColumn& c) { return !c.joinsPrevious; }),
              1);
}

} // namespace
