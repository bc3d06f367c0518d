/*
 * Decides whether an ended session is tried again and when, keeping a deadline that the caller
 * polls with its own clock. The exit code and whether the settings have worked before settle the
 * first question, the backoff the second.
 */
#include "watch/ReconnectScheduler.h"

#include "core/RouterThread.h"

CReconnectScheduler::CReconnectScheduler(CReconnectBackoff schedule) : backoff(std::move(schedule))
{
}

bool CReconnectScheduler::OnSessionEnded(int exitCode, Milliseconds now)
{
    // Cleared first, so an exit that is not retried leaves no earlier deadline behind.
    deadline.reset();
    pendingWait = Milliseconds(0);
    if (!IsRetried(exitCode, settingsWorked))
        return false;
    pendingWait = backoff.NextWait();
    deadline = now + pendingWait;
    return true;
}

void CReconnectScheduler::OnSessionWorked()
{
    settingsWorked = true;
    backoff.Reset();
}

void CReconnectScheduler::OnSettingsChanged()
{
    settingsWorked = false;
}

void CReconnectScheduler::ConnectNow()
{
    deadline.reset();
    pendingWait = Milliseconds(0);
}

void CReconnectScheduler::Stop()
{
    // Unlike ConnectNow alone, stopping also returns the waits to the shortest.
    ConnectNow();
    backoff.Reset();
}

bool CReconnectScheduler::IsDue(Milliseconds now) const
{
    // Stays true until a new session end, ConnectNow or Stop replaces or clears the deadline.
    return deadline && now >= *deadline;
}

CReconnectScheduler::Milliseconds CReconnectScheduler::TimeLeft(Milliseconds now) const
{
    if (!deadline || now >= *deadline)
        return Milliseconds(0);
    return *deadline - now;
}

int CReconnectScheduler::SecondsLeft(Milliseconds now) const
{
    // Rounds up: 1 ms left shows as 1, and 0 appears only when no wait remains.
    return static_cast<int>((TimeLeft(now).count() + 999) / 1000);
}

bool CReconnectScheduler::IsRetried(int exitCode, bool settingsWorked)
{
    switch (exitCode) {
    case CRouterThread::ExitConnectFailed:
    case CRouterThread::ExitConnectionLost:
    case CRouterThread::ExitInitFailed:
    case CRouterThread::ExitUpdateFailed:
        return true;
    case CRouterThread::ExitLoginFailed:
        // A refused login is retried only with settings that have worked since they last changed.
        return settingsWorked;
    default:
        return false; // closed, disconnected, a restart the router refused, unknown
    }
}
