#include "samples/UsageTotals.h"

namespace {

bool HasCounters(const SSample& sample)
{
    return sample.pppUp && sample.bytesReceived >= 0 && sample.bytesSent >= 0;
}

// A figure that counts seconds since an event went on counting over the time between the two
// samples: it neither fell nor fell behind the clock by more than the slack. Unknown figures tell
// nothing.
bool KeptCounting(std::int64_t earlier, std::int64_t later, std::int64_t elapsed)
{
    if (earlier < 0 || later < 0)
        return true;
    return later >= earlier && later - earlier >= elapsed - CUsageTotals::kClockSlackSeconds;
}

} // namespace

bool CUsageTotals::SameRun(const SSample& earlier, const SSample& later)
{
    const std::int64_t elapsed = later.time - earlier.time;
    return elapsed >= 0 && HasCounters(earlier) && HasCounters(later) &&
           later.bytesReceived >= earlier.bytesReceived && later.bytesSent >= earlier.bytesSent &&
           KeptCounting(earlier.connectionSeconds, later.connectionSeconds, elapsed) &&
           KeptCounting(earlier.uptimeSeconds, later.uptimeSeconds, elapsed);
}

void CUsageTotals::Add(const SSample& sample)
{
    SUsage& day = days[SCivilDate::AtOffset(sample.time, sample.utcOffset)];
    if (last && SameRun(*last, sample)) {
        day.received += sample.bytesReceived - last->bytesReceived;
        day.sent += sample.bytesSent - last->bytesSent;
    }
    last = sample;
}

void CUsageTotals::Clear()
{
    last.reset();
    days.clear();
}

CUsageTotals::SUsage CUsageTotals::Day(SCivilDate date) const
{
    const auto found = days.find(date);
    if (found == days.end())
        return {};
    SUsage usage = found->second;
    usage.daysRecorded = 1;
    return usage;
}

CUsageTotals::SUsage CUsageTotals::Month(int year, int month) const
{
    SUsage total;
    const SCivilDate first{year, month, 1};
    const SCivilDate next = first.AddMonths(1);
    for (auto it = days.lower_bound(first); it != days.end() && it->first < next; ++it) {
        total.received += it->second.received;
        total.sent += it->second.sent;
        ++total.daysRecorded;
    }
    return total;
}
