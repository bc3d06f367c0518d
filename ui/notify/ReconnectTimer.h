#pragma once

#include "watch/ReconnectScheduler.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

// The reconnection wait on the window's thread: after a session ended with a failure that is
// retried, it counts the seconds down for the status label and the tray tip and says when to
// connect again. The clock is injectable, so tests run the product's waits in milliseconds.
class CReconnectTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    // How often the clock is read while a wait runs: often enough for a countdown in seconds.
    static constexpr int kTickMs = 200;

    // The monotonic clock, the product's schedule.
    explicit CReconnectTimer(QObject* parent = nullptr);
    CReconnectTimer(Clock clock, CReconnectBackoff backoff, int tickMs, QObject* parent = nullptr);

    // A session ended: true when a wait now runs (Countdown has been told its first figure).
    bool OnSessionEnded(int exitCode);
    void OnSessionWorked() { scheduler.OnSessionWorked(); }
    void OnSettingsChanged() { scheduler.OnSettingsChanged(); }
    // Connect during a wait: the wait ends without Due.
    void ConnectNow();
    // Disconnect: the wait ends without Due, and the schedule starts afresh.
    void Stop();

    bool IsWaiting() const { return scheduler.IsWaiting(); }
    int SecondsLeft() const { return scheduler.SecondsLeft(clock()); }
    std::chrono::milliseconds PendingWait() const { return scheduler.PendingWait(); }

signals:
    // The whole seconds left changed (first told when the wait starts).
    void Countdown(int secondsLeft);
    // The wait is over: connect again.
    void Due();

private:
    void Tick();

    Clock clock;
    CReconnectScheduler scheduler;
    QTimer ticker;
    int lastTold = -1;
};
