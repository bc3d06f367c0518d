#pragma once

#include "samples/CivilDate.h"
#include "samples/Sample.h"

#include <cstdint>
#include <map>
#include <optional>

// Bytes received and sent per local day and per calendar month, summed from samples in the order
// they were taken: the increase of the router's counters between two consecutive samples of one
// connection. A counter that goes down or is out of all reason (a damaged sample), a new
// connection, a router restart or a sample without the link up ends a run; nothing is counted
// across it, and no amount is ever negative.
class CUsageTotals
{
public:
    struct SUsage
    {
        std::int64_t received = 0;
        std::int64_t sent = 0;
        int daysRecorded = 0; // days with at least one sample (months only)

        // Both directions, at most the type's highest value.
        std::int64_t Total() const;
        bool operator==(const SUsage&) const = default;
    };

    // Samples must come in time order; an earlier one than the last ends the run too.
    void Add(const SSample& sample);
    void Clear();

    // An increase between two samples is booked on the local date of the later one.
    SUsage Day(SCivilDate date) const;
    SUsage Month(int year, int month) const;

    // Samples further apart than this, while the router's own figures do not show the same
    // connection going on, are taken as different connections (clocks drift, polls wait).
    static constexpr std::int64_t kClockSlackSeconds = 60;
    // The highest counter taken as the router's own (8 PiB, years of a gigabit line at full
    // load); anything above it comes from a damaged sample.
    static constexpr std::int64_t kMaxCounterBytes = std::int64_t{1} << 53;

private:
    static bool SameRun(const SSample& earlier, const SSample& later);

    std::optional<SSample> last;
    std::map<SCivilDate, SUsage> days;
};
