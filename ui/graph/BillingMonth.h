#pragma once

#include "samples/CivilDate.h"
#include "samples/UsageTotals.h"

#include <cstdint>

// A billing month: from the billing day (1-28) of one calendar month to the day before it in
// the next, as the provider counts the allowance; with billing day 1 the calendar month. And
// where the month stands against the allowance. Plain C++, so the arithmetic is tested without
// a display.
struct SBillingMonth
{
    SCivilDate first;
    SCivilDate last;

    static constexpr int kFirstBillingDay = 1;
    static constexpr int kLastBillingDay = 28;

    static SBillingMonth Containing(SCivilDate date, int billingDay);
    SBillingMonth Previous() const;
    int Days() const;
    // The month's totals from its first day to `until` (its last day at most).
    CUsageTotals::SUsage Usage(const CUsageTotals& totals, SCivilDate until) const;
};

// The month to date against the allowance: its total, the total at the same daily mean to the
// month's end, their shares of the allowance, and the level the page shows them in.
struct SUsageOutlook
{
    enum ELevel
    {
        Normal,
        Warning, // 80 % of the allowance used
        Over,    // more than the allowance
    };
    static constexpr double kWarningShare = 0.8;

    std::int64_t toDate = 0;
    double projected = 0.0; // bytes
    double share = 0.0;     // of the allowance, 1 = all of it; 0 without one
    double projectedShare = 0.0;
    ELevel level = Normal;

    static SUsageOutlook For(const CUsageTotals& totals, SCivilDate today, int billingDay,
                             std::int64_t allowanceBytes);
};
