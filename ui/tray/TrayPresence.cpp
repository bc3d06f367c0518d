#include "ui/tray/TrayPresence.h"

#include "core/ReadingFormat.h"
#include "resources/Artwork.h"
#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "ui/app/DesktopKind.h"
#include "ui/app/LocalText.h"
#include "ui/app/WindowMessage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/WindowStack.h"

#include <QWidget>
#include <optional>
#include <string>

using namespace strings;

namespace {

bool IsUnknown(const std::string& text)
{
    return text.empty() || text == reading_format::kPlaceholder;
}

} // namespace

CTrayPresence::CTrayPresence(CTrayIcon& tray, CSettings& settings, QWidget& window,
                             const SDisplayTexts& display, std::mutex& displayLock, QMenu* trayMenu,
                             CommandHandler onCommand)
    : tray(tray), settings(settings), window(window), display(display), displayLock(displayLock),
      trayMenu(trayMenu), onCommand(std::move(onCommand))
{
    while (idleIcon.isNull())
        idleIcon = CArtwork::Icon(artwork::IDI_IDLE);
    while (activeIcon.isNull())
        activeIcon = CArtwork::Icon(artwork::IDI_ACTIVE);
    tray.SetMenu(trayMenu);
}

// A desktop without a notification area leaves the window as with the setting off.
bool CTrayPresence::InUse() const
{
    return settings.GetShowSystemTrayIcon() && tray.IsInTray();
}

// A failed change leaves the window as it was: with its tray icon or with its taskbar button,
// never with neither.
bool CTrayPresence::Set(bool retry, bool show)
{
    if (show) {
        if (!retry && !tray.SetTaskbarButton(false))
            return false;
        QIcon icon;
        QString tip;
        if (BuildTip(icon, tip) && tray.Add(WM_TRAY_NOTIFY, icon, tip)) {
            RememberShown(icon, tip);
            return true;
        }
        while (!tray.SetTaskbarButton(true)) {
        }
        return false;
    }
    if (!retry && !tray.SetTaskbarButton(true))
        return false;
    if (retry) {
        while (!tray.Delete()) {
        }
        return true;
    }
    if (tray.Delete()) {
        ShowIfHiddenInTray();
        return true;
    }
    while (!tray.SetTaskbarButton(false)) {
    }
    return false;
}

// A window hidden in the tray (its Settings opened from the tray menu) would be lost with the
// icon gone: it comes back on the screen with its taskbar button.
void CTrayPresence::ShowIfHiddenInTray()
{
    if (window.isVisible())
        return;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
}

bool CTrayPresence::BuildTip(QIcon& icon, QString& tip)
{
    std::lock_guard<std::mutex> guard(displayLock);
    std::string name;
    if (!CStringTable::Load(IDS_APP_TITLE, name))
        return false;
    if (IsUnknown(display.dataDownText) || IsUnknown(display.dataUpText)) {
        icon = idleIcon;
        tip = LocalText(name);
        return true;
    }
    std::string received;
    std::string sent;
    if (!CStringTable::Load(IDS_TIP_RECEIVED, received) || !CStringTable::Load(IDS_TIP_SENT, sent))
        return false;
    icon = activeIcon;
    tip = LocalText(name + "\r\n\r\n" + received + ": " + display.dataDownText + "\r\n" + sent +
                    ": " + display.dataUpText);
    return true;
}

bool CTrayPresence::Refresh()
{
    if (!tray.IsInTray()) {
        // A notification area that appeared after the start (a panel that started later) takes
        // the icon now; until then the window keeps its taskbar button.
        if (tray.TaskbarPresent())
            Set(false, true);
        return true;
    }
    QIcon icon;
    QString tip;
    if (!BuildTip(icon, tip))
        return false;
    // Modified even when nothing changed: a refusal tells that the taskbar forgot the icon.
    const QIcon newIcon = icon.cacheKey() == shownIconKey ? QIcon() : icon;
    const bool tipShown = tip == shownTip && tray.StateLine() == shownStateLine;
    const std::optional<QString> newTip = tipShown ? std::nullopt : std::optional<QString>(tip);
    if (tray.Modify(newIcon, newTip)) {
        RememberShown(icon, tip);
        return true;
    }
    // The taskbar was restarted and forgot the icon: it takes the whole of it again.
    if (!tray.TaskbarPresent())
        return true;
    if (!tray.ReAdd(WM_TRAY_NOTIFY, icon, tip))
        return false;
    RememberShown(icon, tip);
    return true;
}

void CTrayPresence::RememberShown(const QIcon& icon, const QString& tip)
{
    shownIconKey = icon.cacheKey();
    shownTip = tip;
    shownStateLine = tray.StateLine();
}

void CTrayPresence::OnStateChange(Qt::WindowStates oldState)
{
    const bool wasMinimised = oldState & Qt::WindowMinimized;
    const bool minimised = window.windowState() & Qt::WindowMinimized;
    if (!wasMinimised && minimised)
        OnMinimised();
    else if (wasMinimised && !minimised)
        OnRestored();
}

// Minimising with the icon in the tray hides the window into the tray. Done once the minimise
// is complete: a minimise asked for by the program itself shows the window right after it.
void CTrayPresence::OnMinimised()
{
    if (InUse())
        QMetaObject::invokeMethod(
            &window, [this] { HideIntoTray(); }, Qt::QueuedConnection);
}

void CTrayPresence::HideIntoTray()
{
    if (!InUse() || !window.isVisible() || !window.isMinimized())
        return;
    // The window stays minimised while it is in the tray: taking the state off a hidden window
    // would map it again under an X11 window manager (an empty frame on the screen). Shown again
    // from the tray, the state comes off with the show and the window is as before the minimise.
    tray.ShowWindowAnimated(true, false);
}

bool CTrayPresence::CloseIntoTray()
{
    if (!CDesktopKind::IsWayland() || !InUse() || !window.isVisible())
        return false;
    if (!tray.ShowWindowAnimated(true, false))
        return false;
    if (!closeNoticeShown) {
        closeNoticeShown = true;
        std::string title;
        std::string body;
        if (CStringTable::Load(IDS_NOTE_IN_TRAY, title) &&
            CStringTable::Load(IDS_NOTE_IN_TRAY_BODY, body))
            ShowTrayMessage(LocalText(title), LocalText(body));
    }
    return true;
}

void CTrayPresence::OnRestored()
{
    if (!InUse())
        BringToForeground(ForemostOwnedWindow(&window));
}

// ITrayEvents.

void CTrayPresence::OnLeftClick()
{
    onCommand(menus::ID_TRAY_SHOW);
}

void CTrayPresence::OnLeftDoubleClick()
{
    onCommand(menus::ID_TRAY_SHOW);
}

void CTrayPresence::OnRightClick()
{
    if (trayMenu)
        tray.PopupMenu(trayMenu);
}

void CTrayPresence::OnRightDoubleClick()
{
    OnRightClick();
}

void CTrayPresence::ShowTrayMessage(const QString& title, const QString& body)
{
    tray.ShowMessage(title, body);
}
