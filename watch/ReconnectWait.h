#pragma once

#include "platform/Clock.h"
#include "watch/ReconnectScheduler.h"
#include "watch/RetrySchedule.h"

#include <chrono>
#include <functional>

class ITimerHost;

// The wait before a failed session is tried again, on the host's timers: whether a failure is
// retried and how long it waits is CReconnectScheduler's; the wait looks at its clock every
// `tick` (sooner when less is left), tells the whole seconds left as they change and says when
// it is over. The clock's monotonic time is the test's, so tests run the product's waits in
// milliseconds.
class CReconnectWait final : public IRetrySchedule
{
public:
    using Clock = CClock;
    struct SEvents
    {
        // The whole seconds left changed (first told when the wait starts).
        std::function<void(int secondsLeft)> countdown;
        // The wait is over: connect again.
        std::function<void()> due;
    };

    CReconnectWait(ITimerHost& timers, Clock clock, CReconnectBackoff backoff,
                   std::chrono::milliseconds tick, SEvents events);
    ~CReconnectWait();
    CReconnectWait(const CReconnectWait&) = delete;
    CReconnectWait& operator=(const CReconnectWait&) = delete;

    // A session ended: true when a wait now runs (the countdown has been told its first figure).
    bool OnSessionEnded(int exitCode) override;
    void OnSessionWorked(const CRouterInfo&) override { OnSessionWorked(); }
    void OnSessionWorked() { scheduler.OnSessionWorked(); }
    void OnSettingsChanged() { scheduler.OnSettingsChanged(); }
    // Connect during a wait: the wait ends without `due`.
    void ConnectNow();
    // Disconnect: the wait ends without `due`, and the schedule starts afresh.
    void Stop();

    // Test seam, while no wait runs: another clock, looked at every `tick`.
    void SetClock(Clock newClock, std::chrono::milliseconds newTick);

    bool IsWaiting() const { return scheduler.IsWaiting(); }
    int SecondsLeft() const { return scheduler.SecondsLeft(clock.Monotonic()); }
    std::chrono::milliseconds PendingWait() const { return scheduler.PendingWait(); }

private:
    void Look();
    void LookLater();
    void CancelLook();

    ITimerHost& timers;
    Clock clock;
    CReconnectScheduler scheduler;
    std::chrono::milliseconds tick;
    const SEvents events;
    int look = 0;
    int lastTold = -1;
};
