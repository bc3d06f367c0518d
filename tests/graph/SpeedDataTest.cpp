// The speed page's data read in pieces (each day's file on a thread of its own) and joined is
// the data read in one go: the runs, the means and the outages, wherever the cut falls.
#include "ui/graph/SpeedData.h"

#include "tests/graph/GraphSamples.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kStart = 1798084800;
constexpr std::int64_t kPoll = 10;
constexpr std::int64_t kEnd = kStart + 6000;

// Steady, a link down, a gap with the monitor off, a router restart, steady again.
std::vector<SSample> Samples()
{
    std::vector<SSample> samples;
    for (std::int64_t t = kStart; t <= kEnd; t += kPoll) {
        if (t > kStart + 3000 && t < kStart + 3600)
            continue; // the monitor off
        SSample sample = t >= kStart + 1000 && t < kStart + 1500 ? DownSample(t)
                                                                 : GraphSample(t, 1000.0 + t % 70);
        if (t >= kStart + 4500)
            sample.uptimeSeconds = t - (kStart + 4500) + 3;
        samples.push_back(sample);
    }
    return samples;
}

TEST(SpeedDataTest, PiecesJoinedAreTheWholeWhereverTheyAreCut)
{
    const std::vector<SSample> samples = Samples();
    CSpeedData whole(40);
    for (const SSample& sample : samples)
        whole.Add(sample);
    ASSERT_EQ(whole.Outages().Size(), 3u);
    struct SCut
    {
        const char* name;
        std::int64_t at;
    };
    for (const SCut& cut : std::vector<SCut>{{"steady", kStart + 505},
                                             {"at the link down", kStart + 1000},
                                             {"inside the link down", kStart + 1205},
                                             {"as the link comes back", kStart + 1500},
                                             {"inside the gap", kStart + 3300},
                                             {"at the restart", kStart + 4500}}) {
        CSpeedData first(40);
        CSpeedData second(40);
        for (const SSample& sample : samples)
            (sample.time < cut.at ? first : second).Add(sample);
        CSpeedData joined(40);
        joined.Append(first);
        joined.Append(second);
        EXPECT_EQ(joined.Outages().Within(kStart, kEnd), whole.Outages().Within(kStart, kEnd))
            << cut.name;
        for (int t = 0; t < CSpeedData::TrackCount; ++t) {
            const auto track = static_cast<CSpeedData::ETrack>(t);
            EXPECT_EQ(joined.Track(track).Columns(kStart, kEnd, 600),
                      whole.Track(track).Columns(kStart, kEnd, 600))
                << cut.name << " track " << t;
        }
    }
}

} // namespace
