/*
 * Passes the window's session events, settings and user commands on to the graph link, the history
 * file and the session watch. Answers come back in two ways: as return values the caller acts on,
 * and through the callbacks in `steps`, which show errors, refresh the tray and reconnect. The
 * watch's signals are wired up in UseSessionWatch, but its settings come from ApplyWatchSettings,
 * so that call has to follow the making of a watch.
 */
#include "ui/windows/MainExtras.h"

#include "core/HistoryLog.h"
#include "core/RestartLimit.h"
#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "ui/app/LocalText.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/MainMenus.h"
#include "ui/windows/ReadingsDisplay.h"
#include "watch/StateLine.h"

#include <QWidget>

using namespace strings;

CMainExtras::CMainExtras(CSettings& settings, CTrayIcon& tray, ITrayMessages& trayMessages,
                         CReadingsDisplay& display, CMainMenus& menus, QWidget& window,
                         SWindowSteps steps)
    : settings(settings), tray(tray), display(display), menus(menus), window(window),
      steps(std::move(steps)), graphLink(settings.GetHistoryDirectory(), &window)
{
    UseSessionWatch(std::make_unique<CSessionWatch>(trayMessages));
}

void CMainExtras::UseSessionWatch(std::unique_ptr<CSessionWatch> watch)
{
    // The old watch is destroyed here and its connections end with it, so no countdown arrives
    // twice. A reference taken from SessionWatch() earlier is no longer valid, and the new watch
    // has not been given the settings yet.
    sessionWatch = std::move(watch);
    QObject::connect(sessionWatch.get(), &CSessionWatch::Countdown, &window,
                     [this](int secondsLeft) { OnCountdown(secondsLeft); });
    QObject::connect(sessionWatch.get(), &CSessionWatch::ReconnectDue, &window,
                     [this] { steps.reconnect(); });
}

// The settings.

void CMainExtras::ApplyWatchSettings()
{
    const SSettingsValues values = settings.GetValues();
    sessionWatch->SetNotifications(values.notifications != 0);
    sessionWatch->SetAutoReconnect(values.autoReconnect != 0);
}

void CMainExtras::ApplyChangedNotifications()
{
    if (!settings.IsChanged(CSettings::ChangedNotifications))
        return;
    // Cleared as it is used, so one change is applied once and a later call without a new change
    // stops at the test above.
    settings.ClearChanged(CSettings::ChangedNotifications);
    ApplyWatchSettings();
}

void CMainExtras::StartGraph()
{
    if (!graphLink.Start(GraphOptions()))
        steps.showError(IDS_ERR_SAMPLES_LOG, std::string());
}

void CMainExtras::ApplyGraphSettings()
{
    graphLink.Apply(GraphOptions());
}

CGraphLink::SOptions CMainExtras::GraphOptions() const
{
    // The unit is asked of the window at each call, so Start and Apply get the one in use at that
    // moment.
    return {settings.GetValues(), steps.speedUnit()};
}

// The graph window's place and span go into the settings, which are then saved only if they
// moved.
void CMainExtras::KeepGraphPlacement()
{
    // Starts from the full current values, so Update gets the other settings back unchanged along
    // with the placement.
    SSettingsValues values = settings.GetValues();
    CGraphLink::CopyPlacement(graphLink.Options(), values);
    settings.Update(values);
}

// The user's commands.

bool CMainExtras::ConnectNow()
{
    // False leaves the command to the caller, as there is no wait to end.
    if (!sessionWatch->IsReconnecting())
        return false;
    sessionWatch->OnConnect();
    return true;
}

bool CMainExtras::StopReconnecting()
{
    if (!sessionWatch->IsReconnecting())
        return false;
    sessionWatch->OnDisconnect();
    return true;
}

// Session events.

void CMainExtras::WriteHistory(std::unique_ptr<CRouterInfo> info)
{
    if (!settings.GetMaintainHistory())
        return;
    CHistoryLog log(settings.GetHistoryDirectory());
    const bool written = log.AppendEntry(*info, steps.speedUnit());
    // The readings are freed before an error box can hold this method up; `log` has to stay for
    // LastError().
    info.reset();
    if (!written)
        steps.showError(IDS_ERR_HISTORY, log.LastError());
}

void CMainExtras::TakeSample(const CRouterInfo& readings)
{
    if (!graphLink.OnReadings(readings))
        steps.showError(IDS_ERR_SAMPLES_LOG, std::string());
}

// Which limit it was, for the notice: the megabytes are looked at first.
void CMainExtras::TellRestartLimit(const CRouterInfo& readings)
{
    // The hour half is switched off (false, 0), so IsReached answers for megabytes alone. With
    // limits of 500 megabytes and 24 hours both reached, the notice names the 500 megabytes. Hours
    // are the fallback and are not tested, so this must be called only when a limit has been
    // reached.
    const bool byMegabytes = CRestartLimit(settings.GetRouterRestartMegabyte() != 0,
                                           settings.GetMegabyteLimit(), false, 0)
                                 .IsReached(readings);
    if (byMegabytes)
        sessionWatch->OnRestartLimit(CConnectionNotices::ELimit::Megabytes,
                                     settings.GetMegabyteLimit());
    else
        sessionWatch->OnRestartLimit(CConnectionNotices::ELimit::Hours, settings.GetHourLimit());
}

// A disconnect is the user's own doing and has no message.
bool CMainExtras::OnSessionEnded(int exitCode)
{
    switch (sessionWatch->OnSessionEnded(exitCode, IsWindowHidden())) {
    case CSessionWatch::EEndAction::ShowMessage:
        return true;
    // The session is over but a retry is pending, so Connect and Disconnect must both stay usable.
    case CSessionWatch::EEndAction::Reconnecting:
        menus.SetWaiting();
        break;
    case CSessionWatch::EEndAction::Nothing:
    case CSessionWatch::EEndAction::Notified:
        break;
    }
    return false;
}

// Where a message box would wait unseen.
bool CMainExtras::IsWindowHidden() const
{
    // Qt counts a minimised window as visible, hence the second test.
    return !window.isVisible() || window.isMinimized();
}

// The display.

void CMainExtras::ShowStateLine()
{
    tray.SetStateLine(LocalText(sessionWatch->StateLine(display.Texts())));
}

// The status label counts the wait down; the display texts (and so the copies) keep their
// placeholders.
void CMainExtras::OnCountdown(int secondsLeft)
{
    // The status label is overridden first, then the tray is refreshed; the override lasts until
    // the display's next Show or ClearSpeeds.
    display.ShowOnStatusLabel(FormatReconnectCountdown(secondsLeft));
    steps.refreshTray(IDS_ERR_UPDATE_INFO);
}
