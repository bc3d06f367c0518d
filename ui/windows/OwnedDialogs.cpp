/*
 * Runs the About and Settings windows modally and carries accepted settings to the parts of the
 * main window. Settings() first applies them to the window, then to the graph, the speeds, the
 * notices and the session, using the changed flags in `settings` to skip what stayed the same.
 * Failures leave as signals, so no message box is opened here.
 */
#include "ui/windows/OwnedDialogs.h"

#include "core/RouterThread.h"
#include "resources/DialogTemplate.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "ui/windows/AboutDialog.h"
#include "ui/windows/MainMenus.h"
#include "ui/windows/ReadingsDisplay.h"
#include "ui/windows/RecordsLink.h"
#include "ui/windows/SettingsDialog.h"
#include "ui/windows/WatchWiring.h"
#include "ui/windows/WindowSettings.h"
#include "watch/SessionRunner.h"

#include <utility>

using namespace dialogs;
using namespace strings;

COwnedDialogs::COwnedDialogs(QWidget& window, IDriverFactory& models, CSettings& settings,
                             SParts parts)
    : window(window), models(models), settings(settings), parts(parts)
{
}

void COwnedDialogs::About()
{
    parts.mainMenus.SetDialogCommands(false);
    int result = ResultFailed;
    {
        // The inner block destroys the dialog before the menu commands come back and before a
        // failure is reported.
        CAboutDialog about(false, &window);
        result = about.exec();
    }
    parts.mainMenus.SetDialogCommands(true);
    if (result == ResultAbort || result == ResultFailed)
        emit Failed(IDS_ERR_ABOUT);
}

bool COwnedDialogs::RunSettingsDialog()
{
    parts.mainMenus.SetDialogCommands(false);
    int result = ResultFailed;
    {
        CSettingsDialog dialog(models, settings, &window);
        result = dialog.exec();
    }
    parts.mainMenus.SetDialogCommands(true);
    if (result == ResultOk)
        return true;
    // Cancel is an ordinary end; any result other than OK and Cancel counts as a failure.
    if (result != ResultCancel)
        emit Failed(IDS_ERR_SETTINGS_WINDOW);
    return false;
}

void COwnedDialogs::Settings()
{
    if (!RunSettingsDialog())
        return;
    // Nothing after this step runs when it fails, and the flags tested below stay set. The failure
    // is reported before the close is asked for.
    if (!parts.windowSettings.Apply()) {
        emit Failed(IDS_ERR_APPLY_SETTINGS);
        emit CloseAsked();
        return;
    }
    parts.records.ApplyGraphSettings();
    // The flag is cleared as it is handled; left set, it would blank the speeds again at the next
    // OK.
    if (settings.IsChanged(CSettings::ChangedSpeedUnit)) {
        settings.ClearChanged(CSettings::ChangedSpeedUnit);
        // The speeds wait for the next readings in the new unit.
        parts.readingsDisplay.ClearSpeeds();
    }
    parts.watch.ApplyChangedNotifications();
    if (settings.IsChanged(CSettings::ChangedConnection)) {
        settings.ClearChanged(CSettings::ChangedConnection);
        parts.watch.OnConnectionChanged();
        // The command is only posted, so the reconnection itself is not finished when this
        // returns; false means it could not be handed over.
        if (!parts.session.Post(&CRouterThread::PostReconnect))
            emit Failed(IDS_ERR_RECONNECT);
    }
}
