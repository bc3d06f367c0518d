#include "ui/windows/WindowSettings.h"

#include "settings/Settings.h"
#include "settings/StartupRegistration.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayPresence.h"

#include <QWidget>

CWindowSettings::CWindowSettings(QWidget& window, CSettings& settings, CTrayIcon& tray,
                                 CTrayPresence& trayPresence)
    : window(window), settings(settings), tray(tray), trayPresence(trayPresence)
{
}

bool CWindowSettings::Apply()
{
    if (settings.IsChanged(CSettings::ChangedAlwaysOnTop)) {
        if (!SetTopmost(settings.GetAlwaysOnTop() != 0))
            return false;
        settings.ClearChanged(CSettings::ChangedAlwaysOnTop);
    }
    // With the bit set, NeedsSetup is left for a later pass.
    if (settings.IsChanged(CSettings::ChangedAutoLoad) || settings.TakeNeedsSetup(true)) {
        if (!SyncStartupRegistration())
            return false;
        settings.ClearChanged(CSettings::ChangedAutoLoad);
    }
    if (settings.IsChanged(CSettings::ChangedTrayIcon)) {
        const bool show = settings.GetShowSystemTrayIcon() != 0;
        // Without a notification area the window keeps its button; with the icon not in the
        // tray there is nothing to take out.
        const bool change = show ? tray.TaskbarPresent() : tray.IsInTray();
        if (change && !trayPresence.Set(false, show))
            return false;
        settings.ClearChanged(CSettings::ChangedTrayIcon);
    }
    return true;
}

bool CWindowSettings::SetTopmost(bool on)
{
    const bool wasVisible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a window flag hides the window.
    if (wasVisible)
        window.show();
    return true;
}

bool CWindowSettings::SyncStartupRegistration()
{
    CStartupRegistration registration(kAutoLoadSwitch, true);
    return registration.Sync(settings.GetAutoLoad() != 0);
}
