/*
 * Drives the scheduler with a repeating timer: the scheduler holds the wait, and each tick asks
 * it, by the injected clock, whether to emit Due or a new countdown figure.
 */
#include "ui/notify/ReconnectTimer.h"

namespace {

std::chrono::milliseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

CReconnectTimer::CReconnectTimer(QObject* parent)
    : CReconnectTimer(SteadyNow, CReconnectBackoff(), kTickMs, parent)
{
}

CReconnectTimer::CReconnectTimer(Clock now, CReconnectBackoff backoff, int tickMs, QObject* parent)
    : QObject(parent), clock(std::move(now)), scheduler(std::move(backoff))
{
    ticker.setInterval(tickMs);
    connect(&ticker, &QTimer::timeout, this, &CReconnectTimer::Tick);
}

bool CReconnectTimer::OnSessionEnded(int exitCode)
{
    ticker.stop();
    // Forgets the last wait's figure, so a new wait starting at the same second is still
    // announced.
    lastTold = -1;
    if (!scheduler.OnSessionEnded(exitCode, clock()))
        return false;
    ticker.start();
    // A wait that is already due emits Due before this call returns.
    Tick();
    return true;
}

void CReconnectTimer::ConnectNow()
{
    ticker.stop();
    scheduler.ConnectNow();
}

void CReconnectTimer::Stop()
{
    ticker.stop();
    scheduler.Stop();
}

void CReconnectTimer::Tick()
{
    const auto now = clock();
    if (scheduler.IsDue(now)) {
        ticker.stop();
        scheduler.ConnectNow(); // the wait is spent; the schedule goes on
        // Emitted last, so a slot that starts another wait does not have it stopped here.
        emit Due();
        return;
    }
    const int left = scheduler.SecondsLeft(now);
    if (left != lastTold) {
        lastTold = left;
        emit Countdown(left);
    }
}
