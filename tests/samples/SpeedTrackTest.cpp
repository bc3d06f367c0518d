// The graph's runs of values: where they break, and how they are thinned to the columns drawn.
#include "samples/SpeedTrack.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using SPoint = CSpeedTrack::SPoint;
using Runs = std::vector<CSpeedTrack::Run>;

constexpr std::int64_t kGap = 40;
constexpr std::int64_t kStart = 1798084800;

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
        EXPECT_EQ(track.Runs(t - 100, t + 100, 1000), c.runs) << c.name;
    }
}

TEST(SpeedTrackTest, DrawingKeepsTheLowestAndHighestOfEachColumn)
{
    CSpeedTrack track(kGap);
    // Columns of 100 s: values 5, 9 (peak), 1 (trough), 5 ... in each.
    for (std::int64_t i = 0; i < 1000; ++i) {
        const std::int64_t phase = i % 10;
        track.Add(kStart + i * 10, phase == 3 ? 9.0 : phase == 7 ? 1.0 : 5.0);
    }
    const Runs runs = track.Runs(kStart, kStart + 10000, 100);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), 200u);
    EXPECT_EQ(runs[0][0], (SPoint{kStart + 30, 9.0}));
    EXPECT_EQ(runs[0][1], (SPoint{kStart + 70, 1.0}));
    EXPECT_TRUE(std::is_sorted(runs[0].begin(), runs[0].end(),
                               [](const SPoint& a, const SPoint& b) { return a.time < b.time; }));
    // Wide enough for every point: nothing is left out.
    EXPECT_EQ(track.Runs(kStart, kStart + 10000, 2000)[0].size(), 1000u);
    // Only the span asked for.
    const Runs part = track.Runs(kStart + 5000, kStart + 5990, 1000);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].front().time, kStart + 5000);
    EXPECT_EQ(part[0].back().time, kStart + 5990);
}

TEST(SpeedTrackTest, CompactingBoundsThePointsAndKeepsPeaksAndGaps)
{
    CSpeedTrack track(kGap);
    for (std::int64_t i = 0; i < 60480; ++i) {
        if (i == 30000)
            track.Add(kStart + i * 10, -1.0); // a break in the middle
        else
            track.Add(kStart + i * 10, i == 40000 ? 1e6 : static_cast<double>(i % 100));
    }
    track.Compact(158); // a week in 3840 slices
    EXPECT_LE(track.Size(), 2u * 3840u + 4u);
    const Runs runs = track.Runs(kStart, kStart + 604800, 1000);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_LT(runs[0].back().time, kStart + 300000);
    EXPECT_GT(runs[1].front().time, kStart + 300000);
    EXPECT_EQ(track.Highest(kStart, kStart + 604800), 1e6);
    const std::size_t size = track.Size();
    track.Compact(158);
    EXPECT_EQ(track.Size(), size) << "compacting again changes nothing";
}

TEST(SpeedTrackTest, OldPointsGoAndTheNearestIsFound)
{
    CSpeedTrack track(kGap);
    for (std::int64_t i = 0; i < 10; ++i)
        track.Add(kStart + i * 10, static_cast<double>(i));
    track.DropBefore(kStart + 45);
    EXPECT_EQ(track.Size(), 5u);
    EXPECT_EQ(track.Nearest(kStart + 62, 10), (SPoint{kStart + 60, 6.0}));
    EXPECT_EQ(track.Nearest(kStart + 66, 10), (SPoint{kStart + 70, 7.0}));
    EXPECT_FALSE(track.Nearest(kStart + 200, 10));
    EXPECT_FALSE(track.Nearest(kStart, 10)) << "dropped";
}

} // namespace
