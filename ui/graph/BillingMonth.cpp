/*
 * Turns a date and a billing day into a month's first and last day, sums the recorded usage over
 * those days and projects it to the month's end. Days are counted with both ends included.
 * SUsageOutlook::For first finds the month, then derives everything else from its total to date.
 */
#include "ui/graph/BillingMonth.h"

#include <algorithm>

SBillingMonth SBillingMonth::Containing(SCivilDate date, int billingDay)
{
    const int day = std::clamp(billingDay, kFirstBillingDay, kLastBillingDay);
    // A date before the billing day belongs to the month begun in the previous calendar month:
    // with billing day 15, 10 March gives 15 February to 14 March.
    SCivilDate first = date.AddMonths(date.day >= day ? 0 : -1);
    first.day = day;
    SCivilDate next = first.AddMonths(1);
    next.day = day;
    return {first, next.AddDays(-1)};
}

SBillingMonth SBillingMonth::Previous() const
{
    return Containing(first.AddDays(-1), first.day);
}

int SBillingMonth::Days() const
{
    return static_cast<int>(last.ToDays() - first.ToDays() + 1);
}

CUsageTotals::SUsage SBillingMonth::Usage(const CUsageTotals& totals, SCivilDate until) const
{
    CUsageTotals::SUsage sum;
    // An `until` before the first day leaves the sum empty.
    const std::int64_t end = std::min(until.ToDays(), last.ToDays());
    for (std::int64_t day = first.ToDays(); day <= end; ++day) {
        const CUsageTotals::SUsage usage = totals.Day(SCivilDate::FromDays(day));
        sum.received += usage.received;
        sum.sent += usage.sent;
        sum.daysRecorded += usage.daysRecorded;
    }
    return sum;
}

SUsageOutlook SUsageOutlook::For(const CUsageTotals& totals, SCivilDate today, int billingDay,
                                 std::int64_t allowanceBytes)
{
    const SBillingMonth month = SBillingMonth::Containing(today, billingDay);
    SUsageOutlook outlook;
    outlook.toDate = month.Usage(totals, today).Total();
    // Today counts as a whole day, so the divisor is at least 1: 10 bytes by day 5 of 30 project
    // to 60.
    const auto elapsed = static_cast<double>(today.ToDays() - month.first.ToDays() + 1);
    outlook.projected = static_cast<double>(outlook.toDate) / elapsed * month.Days();
    if (allowanceBytes > 0) {
        const auto allowance = static_cast<double>(allowanceBytes);
        outlook.share = static_cast<double>(outlook.toDate) / allowance;
        outlook.projectedShare = outlook.projected / allowance;
        // Using exactly the allowance is still Warning.
        outlook.level = outlook.share > 1.0              ? Over
                        : outlook.share >= kWarningShare ? Warning
                                                         : Normal;
    }
    return outlook;
}
