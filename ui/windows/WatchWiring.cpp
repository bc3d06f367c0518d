#include "ui/windows/WatchWiring.h"

#include "core/ExitMessages.h"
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

CWatchWiring::CWatchWiring(CSettings& settings, CTrayIcon& tray, ITrayMessages& trayMessages,
                           CReadingsDisplay& display, CMainMenus& menus, QWidget& window)
    : settings(settings), tray(tray), display(display), menus(menus), window(window)
{
    UseSessionWatch(std::make_unique<CSessionWatch>(trayMessages));
}

void CWatchWiring::UseSessionWatch(std::unique_ptr<CSessionWatch> watch)
{
    sessionWatch = std::move(watch);
    QObject::connect(sessionWatch.get(), &CSessionWatch::Countdown, this,
                     &CWatchWiring::OnCountdown);
    QObject::connect(sessionWatch.get(), &CSessionWatch::ReconnectDue, this,
                     &CWatchWiring::ReconnectDue);
}

// The settings.

void CWatchWiring::ApplyWatchSettings()
{
    const SSettingsValues values = settings.GetValues();
    sessionWatch->SetNotifications(values.notifications != 0);
    sessionWatch->SetAutoReconnect(values.autoReconnect != 0);
}

void CWatchWiring::ApplyChangedNotifications()
{
    if (!settings.IsChanged(CSettings::ChangedNotifications))
        return;
    settings.ClearChanged(CSettings::ChangedNotifications);
    ApplyWatchSettings();
}

// The user's commands.

bool CWatchWiring::ConnectNow()
{
    if (!sessionWatch->IsReconnecting())
        return false;
    sessionWatch->OnConnect();
    return true;
}

bool CWatchWiring::StopReconnecting()
{
    if (!sessionWatch->IsReconnecting())
        return false;
    sessionWatch->OnDisconnect();
    return true;
}

// Which limit it was, for the notice: the megabytes are looked at first.
void CWatchWiring::TellRestartLimit(const CRouterInfo& readings)
{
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
bool CWatchWiring::OnSessionEnded(int exitCode)
{
    switch (sessionWatch->OnSessionEnded(exitCode, IsWindowHidden())) {
    case CSessionWatch::EEndAction::ShowMessage:
        if (const unsigned messageId = ExitMessageId(exitCode))
            emit Failed(messageId);
        break;
    case CSessionWatch::EEndAction::Reconnecting:
        menus.SetWaiting();
        return true;
    case CSessionWatch::EEndAction::Nothing:
    case CSessionWatch::EEndAction::Notified:
        break;
    }
    return false;
}

// Where a message box would wait unseen.
bool CWatchWiring::IsWindowHidden() const
{
    return !window.isVisible() || window.isMinimized();
}

// The display.

void CWatchWiring::ShowStateLine()
{
    tray.SetStateLine(LocalText(sessionWatch->StateLine(display.Texts())));
}

// The status label counts the wait down; the display texts (and so the copies) keep their
// placeholders.
void CWatchWiring::OnCountdown(int secondsLeft)
{
    display.ShowOnStatusLabel(FormatReconnectCountdown(secondsLeft));
    emit TrayChanged(IDS_ERR_UPDATE_INFO);
}
