#pragma once

#include "ui/app/QtTimerHost.h"
#include "watch/ReconnectWait.h"

#include <QObject>
#include <chrono>
#include <functional>

// The reconnection wait on the window's thread: after a session ended with a failure that is
// retried, it counts the seconds down for the status label and the tray tip and says when to
// connect again. The wait itself is CReconnectWait's, on the window's timers; the clock is
// injectable, so tests run the product's waits in milliseconds.
class CReconnectTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = CReconnectWait::Clock;
    // How often the clock is read while a wait runs: often enough for a countdown in seconds.
    static constexpr int kTickMs = 200;

    // The monotonic clock, the product's schedule.
    explicit CReconnectTimer(QObject* parent = nullptr);
    CReconnectTimer(Clock clock, CReconnectBackoff backoff, int tickMs, QObject* parent = nullptr);

    // A session ended: true when a wait now runs (Countdown has been told its first figure).
    bool OnSessionEnded(int exitCode) { return wait.OnSessionEnded(exitCode); }
    void OnSessionWorked() { wait.OnSessionWorked(); }
    void OnSettingsChanged() { wait.OnSettingsChanged(); }
    // Connect during a wait: the wait ends without Due.
    void ConnectNow() { wait.ConnectNow(); }
    // Disconnect: the wait ends without Due, and the schedule starts afresh.
    void Stop() { wait.Stop(); }

    bool IsWaiting() const { return wait.IsWaiting(); }
    int SecondsLeft() const { return wait.SecondsLeft(); }
    std::chrono::milliseconds PendingWait() const { return wait.PendingWait(); }

signals:
    // The whole seconds left changed (first told when the wait starts).
    void Countdown(int secondsLeft);
    // The wait is over: connect again.
    void Due();

private:
    CQtTimerHost timers;
    CReconnectWait wait;
};
