/*
 * Feeds each sample into four parallel tracks and the outage record, and compacts a track once it
 * outgrows a limit. SetSpan fixes the slice width that Add and Append use, so it comes before the
 * readings it should thin. Gap changes, clearing and dropping go to the tracks and the outages
 * alike, so both cover the same stretch of time.
 */
#include "ui/graph/SpeedData.h"

namespace {

constexpr double kBitsPerByte = 8.0;
// Compacting only when well past the bound keeps it rare.
constexpr std::size_t kCompactAt = 3 * static_cast<std::size_t>(CSpeedData::kStoredColumns);

// The line rates are bits per second; the chart counts bytes like the speeds.
double RateInBytes(std::int64_t bitsPerSecond)
{
    return bitsPerSecond < 0 ? -1.0 : static_cast<double>(bitsPerSecond) / kBitsPerByte;
}

} // namespace

CSpeedData::CSpeedData(std::int64_t gapSeconds) : outages(gapSeconds)
{
    SetGap(gapSeconds);
}

void CSpeedData::SetGap(std::int64_t seconds)
{
    for (CSpeedTrack& track : tracks)
        track.SetGap(seconds);
    outages.SetGap(seconds);
}

void CSpeedData::SetSpan(std::int64_t seconds)
{
    // Whole seconds: a week of 604800 s gives 157, and a span under 3840 s gives 0, for which Add
    // and Append skip compacting.
    sliceSeconds = seconds / kStoredColumns;
}

void CSpeedData::Clear()
{
    for (CSpeedTrack& track : tracks)
        track.Clear();
    outages.Clear();
}

void CSpeedData::Add(const SSample& sample)
{
    const bool linkUp = sample.pppUp;
    // Thinned as they come: a reading in its slice's bucket costs no room.
    const std::int64_t slice = sliceSeconds;
    // A speed is -1.0 while the link is down, which keeps an outage apart from an idle line's 0.
    tracks[TrackDownstream].Add(sample.time, linkUp ? sample.downSpeed : -1.0, slice);
    tracks[TrackUpstream].Add(sample.time, linkUp ? sample.upSpeed : -1.0, slice);
    // The rates depend on lineUp, not pppUp, so they can go on while the speeds read -1.0.
    tracks[TrackDownRate].Add(sample.time, sample.lineUp ? RateInBytes(sample.downRate) : -1.0,
                              slice);
    tracks[TrackUpRate].Add(sample.time, sample.lineUp ? RateInBytes(sample.upRate) : -1.0, slice);
    outages.Add(sample);
    for (CSpeedTrack& track : tracks) {
        if (sliceSeconds > 1 && track.Size() > kCompactAt)
            track.Compact(sliceSeconds);
    }
}

void CSpeedData::Append(const CSpeedData& later)
{
    for (int t = 0; t < TrackCount; ++t) {
        tracks[t].Append(later.tracks[t]);
        if (sliceSeconds > 1 && tracks[t].Size() > kCompactAt)
            tracks[t].Compact(sliceSeconds);
    }
    outages.Append(later.outages);
}

void CSpeedData::DropBefore(std::int64_t time)
{
    for (CSpeedTrack& track : tracks)
        track.DropBefore(time);
    outages.DropBefore(time);
}

std::size_t CSpeedData::Buckets() const
{
    std::size_t total = 0;
    for (const CSpeedTrack& track : tracks)
        total += track.Size();
    return total;
}
