#pragma once

#include "ui/notify/SessionWatch.h"
#include "watch/RetrySchedule.h"

#include <QObject>
#include <memory>

class CMainMenus;
class CReadingsDisplay;
class CRouterInfo;
class CSettings;
class CTrayIcon;
class ITrayMessages;
class QWidget;

// The main window's side of watching its sessions: the notices and the reconnection wait
// (`CSessionWatch`) with their settings, the restart-limit notice, the countdown on the status
// label and the tray tip's state line. The session runner asks it, as its retry schedule, what
// an ended session comes to. With notifications and reconnection off each call leaves the window
// as it always was.
class CWatchWiring : public QObject, public IRetrySchedule
{
    Q_OBJECT

public:
    // None of the references is owned.
    CWatchWiring(CSettings& settings, CTrayIcon& tray, ITrayMessages& trayMessages,
                 CReadingsDisplay& display, CMainMenus& menus, QWidget& window);

    // Replaces the notices and reconnection (a test seam of the main window).
    void UseSessionWatch(std::unique_ptr<CSessionWatch> watch);
    CSessionWatch& SessionWatch() { return *sessionWatch; }

    // The settings, at the start and after the Settings window.
    void ApplyWatchSettings();
    void ApplyChangedNotifications();
    void OnConnectionChanged() { sessionWatch->OnSettingsChanged(); }

    // The user's Connect and Disconnect while no session runs: true when they ended a
    // reconnection wait.
    bool ConnectNow();
    bool StopReconnecting();

    // Session events.
    void OnSessionCleared() { sessionWatch->OnSessionCleared(); }
    void TellRestartLimit(const CRouterInfo& readings);
    // IRetrySchedule, asked by the session runner: the watch follows the readings; a session
    // that ended is tried again, told by a notice, or shown in the exit code's message box.
    void OnSessionWorked(const CRouterInfo& readings) override
    {
        sessionWatch->OnReadings(readings);
    }
    bool OnSessionEnded(int exitCode) override;

    // The tray tip's state line from the texts on display.
    void ShowStateLine();

signals:
    // The message box of a failure that is not retried.
    void Failed(unsigned stringId);
    // The countdown changed the display: the tray's icon and tip again; `errorId` is shown
    // when that fails.
    void TrayChanged(unsigned errorId);
    // A reconnection wait is over: the placeholders again and a new session.
    void ReconnectDue();

private:
    void OnCountdown(int secondsLeft);
    bool IsWindowHidden() const;

    CSettings& settings;
    CTrayIcon& tray;
    CReadingsDisplay& display;
    CMainMenus& menus;
    QWidget& window;
    std::unique_ptr<CSessionWatch> sessionWatch;
};
