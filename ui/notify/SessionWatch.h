#pragma once

#include "core/DisplayTexts.h"
#include "ui/notify/DesktopNotifier.h"
#include "ui/notify/ReconnectTimer.h"
#include "watch/ConnectionNotices.h"

#include <QObject>
#include <optional>
#include <string>

class CRouterInfo;
class ITrayMessages;

// Watches the sessions for the main window: tells the desktop what changed (when notifications
// are on) and brings a failed session back after a wait (when reconnection is on). With both off
// it does nothing, and the window behaves as it always has. Runs on the window's thread.
class CSessionWatch : public QObject
{
    Q_OBJECT

public:
    // What the window does about a session that ended.
    enum class EEndAction
    {
        Nothing,      // the user's own end, or already told
        ShowMessage,  // the message box of the exit code, as without this watch
        Notified,     // told through a notification instead of the box
        Reconnecting, // a wait runs (Countdown, then ReconnectDue)
    };

    // On the desktop's session bus, the monotonic clock, the product's schedule.
    explicit CSessionWatch(ITrayMessages& tray, QObject* parent = nullptr);
    // Test seam: `bus` for the notices (none: the desktop's), `clock` (milliseconds) and
    // `backoff` for the waits, the wait's clock read every `tickMs`.
    CSessionWatch(std::optional<QDBusConnection> bus, ITrayMessages& tray,
                  CReconnectTimer::Clock clock, CReconnectBackoff backoff, int tickMs,
                  QObject* parent = nullptr);

    void SetNotifications(bool on);
    void SetAutoReconnect(bool on);
    bool NotificationsOn() const { return notifier.IsEnabled(); }
    bool AutoReconnectOn() const { return autoReconnect; }

    // New readings of the running session.
    void OnReadings(const CRouterInfo& readings);
    // The session's readings are no longer valid.
    void OnSessionCleared() { linkUp = false; }
    // A restart limit made the window restart the router.
    void OnRestartLimit(CConnectionNotices::ELimit limit, int value);
    // The session thread ended with `exitCode`; `windowHidden`: the window is in the tray or
    // minimised, where a message box would wait unseen.
    EEndAction OnSessionEnded(int exitCode, bool windowHidden);
    // The user's Connect (a wait ends without ReconnectDue) and Disconnect (no more retries).
    void OnConnect();
    void OnDisconnect();
    // The connection settings changed: a login they refuse needs the user.
    void OnSettingsChanged() { timer.OnSettingsChanged(); }

    bool IsReconnecting() const { return timer.IsWaiting(); }
    // The tray tip's line: the countdown, or the state with the current speeds of `texts`.
    // Empty while both features are off, so the tip stays as it was.
    std::string StateLine(const SDisplayTexts& texts) const;

signals:
    // The whole seconds left of a reconnection wait changed: the status label's countdown.
    void Countdown(int secondsLeft);
    // The wait is over: connect again.
    void ReconnectDue();

private:
    std::chrono::seconds NoticeTime() const;
    void Tell(const std::optional<SNotice>& notice);

    CReconnectTimer::Clock clock;
    CDesktopNotifier notifier;
    CReconnectTimer timer;
    CConnectionNotices notices;
    bool autoReconnect = true;
    bool linkUp = false;
};
