#pragma once

#include "ui/graph/GraphLink.h"
#include "ui/notify/SessionWatch.h"

#include <functional>
#include <memory>
#include <string>

class CMainMenus;
class CReadingsDisplay;
class CRouterInfo;
class CSettings;
class CTrayIcon;
class ITrayMessages;
class QWidget;

// The main window's side of what it does beyond its own readings: the history file, the samples
// log and the graph window (`CGraphLink`), the notices and the reconnection wait
// (`CSessionWatch`) with the tray tip's state line. The window calls in at its own steps; with
// these features off each call leaves the window as it always was.
class CMainExtras
{
public:
    // What the extras ask of the window.
    struct SWindowSteps
    {
        // A message box; `cause`, when not empty, below the message.
        std::function<void(unsigned stringId, const std::string& cause)> showError;
        // The tray's icon and tip again; `errorId` is shown when that fails.
        std::function<void(unsigned errorId)> refreshTray;
        // A reconnection wait is over: the placeholders again and a new session.
        std::function<void()> reconnect;
        // The unit the window shows speeds in.
        std::function<int()> speedUnit;
    };

    // None of the references is owned; the graph window is owned by `window`.
    CMainExtras(CSettings& settings, CTrayIcon& tray, ITrayMessages& trayMessages,
                CReadingsDisplay& display, CMainMenus& menus, QWidget& window, SWindowSteps steps);

    // Replaces the notices and reconnection (a test seam of the main window).
    void UseSessionWatch(std::unique_ptr<CSessionWatch> watch);
    CSessionWatch& SessionWatch() { return *sessionWatch; }
    CGraphLink& Graph() { return graphLink; }

    // The settings, at the start and after the Settings window.
    void ApplyWatchSettings();
    void ApplyChangedNotifications();
    void OnConnectionChanged() { sessionWatch->OnSettingsChanged(); }
    void StartGraph();
    void ApplyGraphSettings();

    // The user's Connect and Disconnect while no session runs: true when they ended a
    // reconnection wait.
    bool ConnectNow();
    bool StopReconnecting();
    void ShowGraph();

    // Session events.
    void OnSessionCleared() { sessionWatch->OnSessionCleared(); }
    void WriteHistory(std::unique_ptr<CRouterInfo> info);
    void TakeSample(const CRouterInfo& readings);
    void TellRestartLimit(const CRouterInfo& readings);
    void WatchReadings(const CRouterInfo& readings) { sessionWatch->OnReadings(readings); }
    // A session ended with `exitCode`, not by a close: true when the exit code's message box is
    // to be shown.
    bool OnSessionEnded(int exitCode);

    // The tray tip's state line from the texts on display.
    void ShowStateLine();
    // The graph window's place and span into the settings, before they are saved.
    void KeepGraphPlacement();

private:
    CGraphLink::SOptions GraphOptions() const;
    void OnCountdown(int secondsLeft);
    bool IsWindowHidden() const;

    CSettings& settings;
    CTrayIcon& tray;
    CReadingsDisplay& display;
    CMainMenus& menus;
    QWidget& window;
    const SWindowSteps steps;

    CGraphLink graphLink;
    std::unique_ptr<CSessionWatch> sessionWatch;
};
