/*
 * Compares each new readings record with the one before it and turns the differences into notices.
 * OnReadings drives this: it judges the link and the line, counts drops to detect flapping, and
 * stores the record for the next call. Session failures come in separately and share one flag with
 * OnReadings, so that a failure is told once and followed by a single notice of resumption. Times
 * passed in must not run backwards.
 */
#include "watch/ConnectionNotices.h"

#include "core/ExitMessages.h"
#include "core/ReadingFormat.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "watch/TextPattern.h"

#include <algorithm>

using namespace strings;

std::vector<SNotice> CConnectionNotices::OnReadings(const CRouterInfo& info,
                                                    std::chrono::seconds now)
{
    std::vector<SNotice> notices;
    if (failureTold)
        Add(notices, Make(ENoticeKind::Resumed, IDS_NOTE_RESUMED, IDS_NOTE_RESUMED_BODY, {}));
    failureTold = false; // the session works: a later failure is news
    // Taken before CountDrop can change it: the link's notices are withheld by the state before
    // this reading, so the reading that brings calm is still quiet.
    const bool wasUnstable = unstable;
    bool becameUnstable = false;
    std::vector<SNotice> linkNotices;
    if (!last) {
        downSince = now;
        heldSince = now;
    } else {
        const bool ended = LinkEnded(*last, info);
        if (ended)
            becameUnstable = CountDrop(now);
        // Moves along with every reading that finds the link down, so the time held starts at the
        // last drop or the last reading without a link.
        if (ended || !info.connected)
            heldSince = now;
        if (ended) {
            // The figures come from the previous record, because the new one is offline or already
            // describes another connection.
            Add(linkNotices,
                Make(ENoticeKind::LinkDown, IDS_NOTE_LINK_DOWN, IDS_NOTE_LINK_DOWN_BODY,
                     {last->FormatConnectionDuration(true), last->FormatBytesDown(),
                      last->FormatBytesUp()}));
            // Gone between two readings: it was still up at the one before.
            downSince = info.connected ? lastTime : now;
        }
        // A link that dropped and returned between two readings gets both notices at once, down
        // first.
        if (info.connected && (ended || !last->connected)) {
            // The router's own duration dates the return more closely than the poll does: read at
            // 1000 with 40 s up, the link came back at 960, and if it went down at 900 it was away
            // for 60 s.
            const auto upSince = now - std::chrono::seconds(std::max(info.connectionDuration, 0));
            // The return can work out earlier than the recorded drop, since the drop is dated only
            // by a reading; the time away is then 0.
            const auto down = std::max(upSince - downSince, std::chrono::seconds(0));
            Add(linkNotices,
                Make(ENoticeKind::LinkBack, IDS_NOTE_LINK_BACK, IDS_NOTE_LINK_BACK_BODY,
                     {reading_format::FormatDuration(static_cast<std::int32_t>(down.count()),
                                                     true)}));
        }
    }
    const ELine lineNow = LineOf(info);
    if (line == ELine::Up && lineNow == ELine::Down)
        Add(linkNotices,
            Make(ENoticeKind::LineDown, IDS_NOTE_LINE_DOWN, IDS_NOTE_LINE_DOWN_BODY, {}));
    if (line == ELine::Down && lineNow == ELine::Up)
        Add(linkNotices, Make(ENoticeKind::LineUp, IDS_NOTE_LINE_UP, IDS_NOTE_LINE_UP_BODY,
                              {info.FormatDownRate(), info.FormatUpRate()}));
    // The notice of instability replaces the link's notices for this reading, the drop that caused
    // it included.
    if (becameUnstable)
        Add(notices, Make(ENoticeKind::Unstable, IDS_NOTE_UNSTABLE, IDS_NOTE_UNSTABLE_BODY,
                          {std::to_string(drops.size())}));
    else if (!wasUnstable)
        notices.insert(notices.end(), linkNotices.begin(), linkNotices.end());
    // Calm again once the link has held long enough: the next drop is news.
    if (unstable && info.connected && now - heldSince >= kHeldToCalm) {
        unstable = false;
        // Without this, a drop exactly 600 s old would still be inside the window and count
        // towards the next alarm.
        drops.clear();
    }
    // Unknown does not overwrite the last known state, so a line that lost its rates before the
    // link went down is still told as regained afterwards.
    if (lineNow != ELine::Unknown)
        line = lineNow;
    last = info;
    last->SetListener(nullptr); // a copy to compare with, never to report through
    lastTime = now;
    return notices;
}

std::optional<SNotice> CConnectionNotices::OnSessionFailed(int exitCode)
{
    const unsigned messageId = ExitMessageId(exitCode);
    if (messageId == 0 || failureTold)
        return std::nullopt;
    std::string summary;
    std::string body;
    if (!CStringTable::Load(IDS_NOTE_SESSION_FAILED, summary) ||
        !CStringTable::Load(messageId, body))
        return std::nullopt;
    // Set only once both texts have loaded, so a failure that could not be told brings no notice
    // of resumption later.
    failureTold = true;
    return SNotice{ENoticeKind::SessionFailed, summary, body};
}

// With drops at 0, 200, 400 and 500 s, the fourth exceeds the three allowed and returns true.
// While the link is already unstable, drops are still recorded but return false, so the notice is
// not repeated.
bool CConnectionNotices::CountDrop(std::chrono::seconds now)
{
    drops.push_back(now);
    // Drops are in time order, so the expired ones are at the front. One exactly 600 s old still
    // counts.
    while (!drops.empty() && now - drops.front() > kFlapWindow)
        drops.pop_front();
    if (unstable || drops.size() <= kMostDropsTold)
        return false;
    unstable = true;
    return true;
}

void CConnectionNotices::OnStopped()
{
    // The previous readings, the line's state and the drops are kept, so comparison goes on when
    // monitoring starts again.
    failureTold = false;
}

std::optional<SNotice> CConnectionNotices::OnRestartLimit(ELimit limit, int value) const
{
    const unsigned bodyId =
        limit == ELimit::Hours ? IDS_NOTE_RESTART_HOURS_BODY : IDS_NOTE_RESTART_MEGABYTES_BODY;
    return Make(ENoticeKind::RestartLimit, IDS_NOTE_RESTART_LIMIT, bodyId, {std::to_string(value)});
}

CConnectionNotices::ELine CConnectionNotices::LineOf(const CRouterInfo& info)
{
    if (!info.connected || info.downRate < 0 || info.upRate < 0)
        return ELine::Unknown;
    // Both directions need a rate: one at 0 is enough to call the line down.
    return info.downRate > 0 && info.upRate > 0 ? ELine::Up : ELine::Down;
}

// The connection seen before is gone: the link is down now, or a new one started in between
// (its time fell, as the readings record itself judges it).
bool CConnectionNotices::LinkEnded(const CRouterInfo& before, const CRouterInfo& after)
{
    if (!before.connected)
        return false;
    // An equal duration counts as the same connection; a fall from 300 s to 20 s means a new one.
    return !after.connected || after.connectionDuration < before.connectionDuration;
}

std::optional<SNotice> CConnectionNotices::Make(ENoticeKind kind, unsigned summaryId,
                                                unsigned bodyId,
                                                std::initializer_list<std::string> values)
{
    // A text missing from the table leaves the event untold rather than half told.
    std::string summary;
    std::string body;
    if (!CStringTable::Load(summaryId, summary) || !CStringTable::Load(bodyId, body))
        return std::nullopt;
    return SNotice{kind, FillPattern(summary, values), FillPattern(body, values)};
}

void CConnectionNotices::Add(std::vector<SNotice>& notices, std::optional<SNotice> notice)
{
    if (notice)
        notices.push_back(std::move(*notice));
}
