#pragma once

#include "watch/ReconnectBackoff.h"

#include <chrono>
#include <optional>

// Decides whether a failed session is tried again and when. Failures of the connection itself
// (connect, banner, a closed connection, a failed poll) are retried after the waits of
// CReconnectBackoff; a refused login only once the connection settings have worked, since a
// login refused with new settings needs the user. The caller owns the clock: every time is a
// point on its monotonic clock in milliseconds.
class CReconnectScheduler
{
public:
    using Milliseconds = std::chrono::milliseconds;

    explicit CReconnectScheduler(CReconnectBackoff backoff = CReconnectBackoff());

    // A session ended with `exitCode` at `now`: true when a reconnection now waits.
    bool OnSessionEnded(int exitCode, Milliseconds now);
    // Readings arrived: the settings work, and the next failure waits the first wait again.
    void OnSessionWorked();
    // The connection settings changed: a refused login is the user's to mend again.
    void OnSettingsChanged();
    // Connect was chosen during a wait: the wait ends, the schedule goes on.
    void ConnectNow();
    // Disconnect: no more retries until the next failure of a session the user started.
    void Stop();

    bool IsWaiting() const { return deadline.has_value(); }
    // The wait is over at `now` (false when none waits).
    bool IsDue(Milliseconds now) const;
    // Whole seconds left of the wait, rounded up (0 when none waits or it is over).
    int SecondsLeft(Milliseconds now) const;
    // What is left of the wait (0 when none waits or it is over).
    Milliseconds TimeLeft(Milliseconds now) const;
    // How long the pending wait lasts in all (0 when none waits).
    Milliseconds PendingWait() const { return pendingWait; }

    static bool IsRetried(int exitCode, bool settingsWorked);

private:
    CReconnectBackoff backoff;
    std::optional<Milliseconds> deadline;
    Milliseconds pendingWait{0};
    bool settingsWorked = false;
};
