#pragma once

#include "core/RouterInfo.h"
#include "watch/Notice.h"

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

// Turns what the monitor learns into desktop notices: the PPP connection going down (how long it
// was up, what it carried) and coming back (how long it was down), the line losing and regaining
// its rates, a failed session (once, however often reconnecting fails again) and a restart limit.
// Readings are compared with the previous ones across sessions, so a reconnect that finds the
// same connection up tells nothing. Times are on a monotonic clock, in seconds.
// A flapping line stays calm: more than three drops within ten minutes give one notice that
// the connection is unstable, and then the link's notices are quiet until it has held for ten
// minutes. After a failure was told, the first readings say that monitoring resumed.
class CConnectionNotices
{
public:
    enum class ELimit
    {
        Hours,
        Megabytes,
    };

    // The notices that `info`, read at `now`, brings after the readings before it. The first
    // readings of the run only set the starting point.
    std::vector<SNotice> OnReadings(const CRouterInfo& info, std::chrono::seconds now);
    // A session that ended with `exitCode`: its message, unless a failure was told already and
    // no readings came since, or the code has no message (closed, disconnected).
    std::optional<SNotice> OnSessionFailed(int exitCode);
    // The user stopped monitoring: the next failure is news again.
    void OnStopped();
    // The router was restarted because `limit` (hours or megabytes, as set) was passed.
    std::optional<SNotice> OnRestartLimit(ELimit limit, int value) const;
    // The link drops too often to tell each drop (the tray's state line says so).
    bool Unstable() const { return unstable; }

    static constexpr std::chrono::seconds kFlapWindow{600};
    static constexpr std::size_t kMostDropsTold = 3;
    static constexpr std::chrono::seconds kHeldToCalm{600};

private:
    enum class ELine
    {
        Unknown, // no PPP connection, so no line rates to judge by
        Up,
        Down,
    };
    static ELine LineOf(const CRouterInfo& info);
    static bool LinkEnded(const CRouterInfo& before, const CRouterInfo& after);
    static std::optional<SNotice> Make(ENoticeKind kind, unsigned summaryId, unsigned bodyId,
                                       std::initializer_list<std::string> values);
    static void Add(std::vector<SNotice>& notices, std::optional<SNotice> notice);
    // Counts a drop; true when it makes the link unstable.
    bool CountDrop(std::chrono::seconds now);

    std::optional<CRouterInfo> last;
    std::chrono::seconds lastTime{0};
    std::chrono::seconds downSince{0}; // when the link was first seen down
    ELine line = ELine::Unknown;       // the last known state of the line
    bool failureTold = false;
    std::deque<std::chrono::seconds> drops; // within the last kFlapWindow
    bool unstable = false;
    std::chrono::seconds heldSince{0}; // the link up without a drop since then
};
