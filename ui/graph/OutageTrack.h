#pragma once

#include "samples/Sample.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The outages of the graph's span, read from the samples: the line or the link down (the
// samples say so), the router restarted (its uptime started again), the monitor not running
// (no samples for longer than the gap). Plain C++, so the bands are tested without a display.
class COutageTrack
{
public:
    enum EKind
    {
        LinkDown,
        RouterRestart,
        MonitorOff,
        KindCount
    };
    struct SOutage
    {
        EKind kind;
        std::int64_t from;
        std::int64_t to;

        std::int64_t Seconds() const { return to - from; }
        bool operator==(const SOutage&) const = default;
    };

    explicit COutageTrack(std::int64_t gapSeconds = 40) : gapSeconds(gapSeconds) {}
    void SetGap(std::int64_t seconds) { gapSeconds = seconds; }

    // Samples in time order; an older one than the last is left out.
    void Add(const SSample& sample);
    void Clear();
    void DropBefore(std::int64_t time);
    // Appends the outages of samples that follow this track's (the next day's file, read
    // apart), with what lies between the two: a gap, a restart, a link down going on.
    void Append(const COutageTrack& later);

    // The outages that reach into `from` to `to`, in the order they began.
    std::vector<SOutage> Within(std::int64_t from, std::int64_t to) const;
    std::size_t Size() const { return outages.size(); }

private:
    // What lies between two consecutive samples: a gap, a restart.
    void Between(const SSample& before, const SSample& after);
    SOutage* OpenLinkDown();
    void Record(EKind kind, std::int64_t from, std::int64_t to);

    std::int64_t gapSeconds;
    std::deque<SOutage> outages;
    std::optional<SSample> first;
    std::optional<SSample> last;
    bool linkDown = false; // the last link down has not ended yet
};
