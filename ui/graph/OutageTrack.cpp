#include "ui/graph/OutageTrack.h"

#include <algorithm>

void COutageTrack::Add(const SSample& sample)
{
    if (last && sample.time <= last->time)
        return;
    if (last && sample.time - last->time > gapSeconds) {
        // A link down that was still down when the monitor stopped ends where the samples end.
        linkDown = false;
        Record(MonitorOff, last->time, sample.time);
    }
    if (last && sample.uptimeSeconds >= 0 && last->uptimeSeconds >= 0 &&
        sample.uptimeSeconds < last->uptimeSeconds) {
        // From the last sample before the restart, or from the start when that is later.
        const std::int64_t booted = std::max(last->time, sample.time - sample.uptimeSeconds);
        Record(RouterRestart, booted, sample.time);
    }
    const bool down = !sample.pppUp;
    if (down && !linkDown) {
        Record(LinkDown, sample.time, sample.time);
        linkDown = true;
    }
    if (linkDown) {
        // Up to this sample: the first one with the link back ends it.
        auto open = std::find_if(outages.rbegin(), outages.rend(),
                                 [](const SOutage& outage) { return outage.kind == LinkDown; });
        if (open != outages.rend())
            open->to = sample.time;
        linkDown = down;
    }
    last = sample;
}

void COutageTrack::Record(EKind kind, std::int64_t from, std::int64_t to)
{
    outages.push_back({kind, from, to});
}

void COutageTrack::Clear()
{
    outages.clear();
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
