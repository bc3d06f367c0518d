#include "watch/ReconnectWait.h"

#include "watch/TimerHost.h"

#include <algorithm>

CReconnectWait::CReconnectWait(ITimerHost& timers, Clock now, CReconnectBackoff backoff,
                               std::chrono::milliseconds tick, SEvents events)
    : timers(timers), clock(std::move(now)), scheduler(std::move(backoff)), tick(tick),
      events(std::move(events))
{
}

CReconnectWait::~CReconnectWait()
{
    CancelLook();
}

bool CReconnectWait::OnSessionEnded(int exitCode)
{
    CancelLook();
    lastTold = -1;
    if (!scheduler.OnSessionEnded(exitCode, clock.Monotonic()))
        return false;
    Look();
    return true;
}

void CReconnectWait::SetClock(Clock newClock, std::chrono::milliseconds newTick)
{
    clock = std::move(newClock);
    tick = newTick;
}

void CReconnectWait::ConnectNow()
{
    CancelLook();
    scheduler.ConnectNow();
}

void CReconnectWait::Stop()
{
    CancelLook();
    scheduler.Stop();
}

void CReconnectWait::Look()
{
    const auto now = clock.Monotonic();
    if (scheduler.IsDue(now)) {
        scheduler.ConnectNow(); // the wait is spent; the schedule goes on
        if (events.due)
            events.due();
        return;
    }
    const int left = scheduler.SecondsLeft(now);
    if (left != lastTold) {
        lastTold = left;
        if (events.countdown)
            events.countdown(left);
    }
    LookLater();
}

// Every tick, or at the end of the wait when that comes first (on a clock that runs as the
// host's timers do).
void CReconnectWait::LookLater()
{
    const auto next =
        std::clamp(scheduler.TimeLeft(clock.Monotonic()), std::chrono::milliseconds(1), tick);
    look = timers.Once(next, [this] {
        look = 0;
        Look();
    });
}

void CReconnectWait::CancelLook()
{
    timers.Cancel(look);
    look = 0;
}
