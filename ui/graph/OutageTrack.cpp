#include "ui/graph/OutageTrack.h"

#include <algorithm>

void COutageTrack::Between(const SSample& before, const SSample& after)
{
    if (after.time - before.time > gapSeconds) {
        // A link down that was still down when the monitor stopped ends where the samples end.
        linkDown = false;
        Record(MonitorOff, before.time, after.time);
    }
    if (after.uptimeSeconds >= 0 && before.uptimeSeconds >= 0 &&
        after.uptimeSeconds < before.uptimeSeconds) {
        // From the last sample before the restart, or from the start when that is later.
        const std::int64_t booted = std::max(before.time, after.time - after.uptimeSeconds);
        Record(RouterRestart, booted, after.time);
    }
}

COutageTrack::SOutage* COutageTrack::OpenLinkDown()
{
    if (!linkDown)
        return nullptr;
    const auto open = std::find_if(outages.rbegin(), outages.rend(),
                                   [](const SOutage& outage) { return outage.kind == LinkDown; });
    return open == outages.rend() ? nullptr : &*open;
}

void COutageTrack::Add(const SSample& sample)
{
    if (last && sample.time <= last->time)
        return;
    if (last)
        Between(*last, sample);
    const bool down = !sample.pppUp;
    if (down && !linkDown) {
        Record(LinkDown, sample.time, sample.time);
        linkDown = true;
    }
    // Up to this sample: the first one with the link back ends it.
    if (SOutage* open = OpenLinkDown())
        open->to = sample.time;
    linkDown = down;
    if (!first)
        first = sample;
    last = sample;
}

void COutageTrack::Append(const COutageTrack& later)
{
    if (!later.first)
        return;
    if (!last || later.first->time <= last->time) {
        if (!last)
            *this = later;
        return;
    }
    const SSample& next = *later.first;
    Between(*last, next);
    auto from = later.outages.begin();
    if (SOutage* open = OpenLinkDown()) {
        // The later samples begin with the link still down: one band, to where they end it.
        const bool goesOn = !next.pppUp && from != later.outages.end() && from->kind == LinkDown &&
                            from->from == next.time;
        open->to = goesOn ? from->to : next.time;
        if (goesOn)
            ++from;
    }
    outages.insert(outages.end(), from, later.outages.end());
    linkDown = later.linkDown;
    last = later.last;
}

void COutageTrack::Record(EKind kind, std::int64_t from, std::int64_t to)
{
    outages.push_back({kind, from, to});
}

void COutageTrack::Clear()
{
    outages.clear();
    first.reset();
    last.reset();
    linkDown = false;
}

void COutageTrack::DropBefore(std::int64_t time)
{
    while (!outages.empty() && outages.front().to < time)
        outages.pop_front();
}

std::vector<COutageTrack::SOutage> COutageTrack::Within(std::int64_t from, std::int64_t to) const
{
    std::vector<SOutage> found;
    for (const SOutage& outage : outages) {
        if (outage.to >= from && outage.from <= to)
            found.push_back(outage);
    }
    return found;
}
