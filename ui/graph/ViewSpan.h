#pragma once

#include <cstdint>

// The span the speed page shows: how long and where it ends. It follows the live edge until
// the user zooms or pans away, and stays between ten minutes and every day kept. Plain C++, so
// the limits are tested without a display.
class CViewSpan
{
public:
    static constexpr std::int64_t kShortestSpan = 600;

    // The oldest moment the files can hold and the live edge (now).
    void SetLimits(std::int64_t oldest, std::int64_t newest);
    // A chosen span at the live edge.
    void ShowSpan(std::int64_t seconds);
    // Zooms by `factor` (below 1 in, above 1 out) around the moment at `fraction` (0 = left
    // edge, 1 = right edge) of the span, which stays under the pointer.
    void ZoomAt(double fraction, double factor);
    // Moves the span by `seconds` (negative: back in time).
    void PanBy(std::int64_t seconds);
    // Back to the live edge, the span kept.
    void GoLive();

    std::int64_t From() const { return end - span; }
    std::int64_t To() const { return end; }
    std::int64_t Span() const { return span; }
    bool IsLive() const { return live; }

private:
    std::int64_t LongestSpan() const;
    void Place(std::int64_t newEnd);

    std::int64_t oldest = 0;
    std::int64_t newest = kShortestSpan;
    std::int64_t span = kShortestSpan;
    std::int64_t end = kShortestSpan;
    bool live = true;
};
