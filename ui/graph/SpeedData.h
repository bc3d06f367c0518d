#pragma once

#include "samples/Sample.h"
#include "samples/SpeedTrack.h"
#include "ui/graph/OutageTrack.h"

#include <array>
#include <cstdint>

// What the speed page draws from: the four tracks (the two speeds and the two line rates) and
// the outages, thinned as readings come to at most a few buckets per slice of the span, so a
// week at a 1 s interval takes no more room than a week at 10 s.
class CSpeedData
{
public:
    enum ETrack
    {
        TrackDownstream,
        TrackUpstream,
        TrackDownRate,
        TrackUpRate,
        TrackCount
    };
    // A span is held in this many slices at most (a 4K screen's width); drawing sums them into
    // the chart's own columns.
    static constexpr std::int64_t kStoredColumns = 3840;

    explicit CSpeedData(std::int64_t gapSeconds = 40);

    void SetGap(std::int64_t seconds);
    // The span the readings are thinned for: one bucket per span/kStoredColumns seconds.
    void SetSpan(std::int64_t seconds);
    void Clear();
    void Add(const SSample& sample);
    void DropBefore(std::int64_t time);
    // Appends what was read from the samples that follow these (the next day's file, read on
    // another thread), then thins again.
    void Append(const CSpeedData& later);

    const CSpeedTrack& Track(ETrack track) const { return tracks[track]; }
    const COutageTrack& Outages() const { return outages; }
    std::size_t Buckets() const;

private:
    std::array<CSpeedTrack, TrackCount> tracks;
    COutageTrack outages;
    std::int64_t sliceSeconds = 1;
};
