#pragma once

#include "platform/Clock.h"
#include "samples/Sample.h"

#include <functional>
#include <string>

class QWidget;

// The graph window as the main window's side sees it. The window itself, with Qt Charts under
// it, is a module of its own that the program loads at the graph's first open (CGraphLoader), so
// a monitor whose graph never opens never maps the chart library; this is all that crosses.
class IGraphView
{
public:
    enum ESpan
    {
        Span10Minutes,
        Span1Hour,
        Span24Hours,
        Span7Days,
        SpanCount
    };
    using Clock = CClock;

    virtual ~IGraphView() = default;

    // The window, owned by the parent it was made with.
    virtual QWidget* Widget() = 0;
    // Test seam: the current time (the span ends there).
    virtual void SetClock(Clock newClock) = 0;
    // As the main window's speed texts: 1 for Kbps, else KB/s.
    virtual void SetSpeedUnit(int unit) = 0;
    // The session's poll interval: readings further apart than about three of them have a gap.
    virtual void SetPollInterval(int seconds) = 0;
    // 0 = none.
    virtual void SetMonthlyAllowance(int gigabytes) = 0;
    // The day of the month a billing month starts on (1-28).
    virtual void SetBillingDay(int day) = 0;
    // How far back the files go: the view pans back over that many days at most.
    virtual void SetDaysKept(int days) = 0;
    // One of ESpan; another value is the first span.
    virtual void SetSpan(int span) = 0;
    virtual int Span() const = 0;
    // Where the window is, as plain values for the settings (0 x 0: never placed).
    virtual void SetPlacement(int left, int top, int width, int height) = 0;
    virtual void GetPlacement(int& left, int& top, int& width, int& height) const = 0;
    // A new reading's sample.
    virtual void AddSample(const SSample& sample) = 0;
    // Called each time the user closes the window (it stays, hidden, for the next open).
    virtual void SetClosedHandler(std::function<void()> handler) = 0;
};

// What the graph's module exports under kGraphViewMakerName: the window over the samples files
// in `samplesFolder`, owned by `parent`.
using GraphViewMaker = IGraphView* (*)(const std::string& samplesFolder, QWidget* parent);
inline constexpr const char* kGraphViewMakerName = "corvalink_make_graph_view";
