#include "samples/UsageTotals.h"

#include <limits>

namespace {

bool Plausible(std::int64_t counter)
{
    return counter >= 0 && counter <= CUsageTotals::kMaxCounterBytes;
}

// A counter beyond what a line carries in years is a damaged sample: it tells nothing, and its
// neighbours are not paired across it.
bool HasCounters(const SSample& sample)
{
    return sample.pppUp && Plausible(sample.bytesReceived) && Plausible(sample.bytesSent);
}

// Many runs in one day or month can still add up past the type: the sum stays at its highest.
void AddTo(std::int64_t& sum, std::int64_t amount)
{
    if (__builtin_add_overflow(sum, amount, &sum))
        sum = std::numeric_limits<std::int64_t>::max();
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

std::int64_t CUsageTotals::SUsage::Total() const
{
    std::int64_t total = received;
    AddTo(total, sent);
    return total;
}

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
        AddTo(day.received, sample.bytesReceived - last->bytesReceived);
        AddTo(day.sent, sample.bytesSent - last->bytesSent);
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
        AddTo(total.received, it->second.received);
        AddTo(total.sent, it->second.sent);
        ++total.daysRecorded;
    }
    return total;
}
