/*
 * Each change settles the span's length where needed and then ends in Place, which holds the end
 * within the limits and decides anew whether the view is live.
 */
#include "ui/graph/ViewSpan.h"

#include <algorithm>
#include <cmath>

void CViewSpan::SetLimits(std::int64_t newOldest, std::int64_t newNewest)
{
    newest = newNewest;
    // Keeps the limits at least 600 seconds apart, so no clamp here gets a lower bound above its
    // upper one.
    oldest = std::min(newOldest, newest - kShortestSpan);
    span = std::clamp(span, kShortestSpan, LongestSpan());
    Place(live ? newest : end);
}

std::int64_t CViewSpan::LongestSpan() const
{
    return std::max(newest - oldest, kShortestSpan);
}

void CViewSpan::Place(std::int64_t newEnd)
{
    end = std::clamp(newEnd, oldest + span, newest);
    live = end >= newest;
}

void CViewSpan::ShowSpan(std::int64_t seconds)
{
    span = std::clamp(seconds, kShortestSpan, LongestSpan());
    Place(newest);
}

void CViewSpan::ZoomAt(double fraction, double factor)
{
    if (!(factor > 0.0))
        return;
    const double at = std::clamp(fraction, 0.0, 1.0);
    const auto pointer =
        From() + static_cast<std::int64_t>(std::llround(at * static_cast<double>(span)));
    const auto wanted = static_cast<std::int64_t>(std::llround(static_cast<double>(span) * factor));
    span = std::clamp(wanted, kShortestSpan, LongestSpan());
    // Span 3600 ending at 10000, fraction 0.25, factor 0.5: the pointer is at 7300, the new span
    // 1800 starts at 6850 and ends at 8650.
    const auto newFrom =
        pointer - static_cast<std::int64_t>(std::llround(at * static_cast<double>(span)));
    Place(newFrom + span);
}

void CViewSpan::PanBy(std::int64_t seconds)
{
    Place(end + seconds);
}

void CViewSpan::GoLive()
{
    Place(newest);
}
