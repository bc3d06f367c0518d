#include "ui/tray/TrayIcon.h"

#include "ui/app/DesktopKind.h"
#include "ui/tray/CaptionAnimation.h"
#include "ui/tray/SystemTrayHost.h"
#include "ui/tray/TrayEvents.h"
#include "ui/tray/TrayMenuDialog.h"
#include "ui/windows/WindowStack.h"

#include <QApplication>

CTrayIcon::CTrayIcon() : ownHost(std::make_unique<CSystemTrayHost>()), host(*ownHost) {}

CTrayIcon::CTrayIcon(ITrayHost& host) : host(host) {}

CTrayIcon::~CTrayIcon() = default;

void CTrayIcon::SetEvents(ITrayEvents* events)
{
    trayEvents = events;
}

void CTrayIcon::SetWindow(QWidget* newWindow)
{
    window = newWindow;
    // The type to give back with the taskbar button; a tool window has none to give back.
    if (window && window->windowType() != Qt::Tool) {
        windowType = window->windowType();
    }
}

QString CTrayIcon::CutTip(const QString& tip)
{
    if (tip.size() <= STrayRecord::kTipLength) {
        return tip;
    }
    qsizetype length = STrayRecord::kTipLength;
    // Never keep half of a character that takes two code units.
    if (tip.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return tip.left(length);
}

unsigned CTrayIcon::FlagsFor(unsigned callbackMessage, const QIcon& icon,
                             const std::optional<QString>& tip)
{
    unsigned flags = 0;
    if (callbackMessage != 0) {
        flags |= STrayRecord::FlagMessage;
    }
    if (!icon.isNull()) {
        flags |= STrayRecord::FlagIcon;
    }
    if (tip) {
        flags |= STrayRecord::FlagTip;
    }
    return flags;
}

STrayRecord CTrayIcon::MakeRecord(unsigned flags, unsigned callbackMessage, const QIcon& icon,
                                  const std::optional<QString>& tip) const
{
    STrayRecord record;
    record.window = window;
    record.id = kIconId;
    record.flags = flags;
    record.callbackMessage = callbackMessage;
    if (callbackMessage != 0)
        record.notify = notify;
    record.icon = icon;
    record.menu = menu;
    if (tip) {
        record.tip = CutTip(*tip);
        record.stateLine = stateLine;
    }
    return record;
}

bool CTrayIcon::Add(unsigned callbackMessage, const QIcon& icon, const std::optional<QString>& tip)
{
    if (inTray) {
        return false;
    }
    inTray = host.Add(MakeRecord(FlagsFor(callbackMessage, icon, tip), callbackMessage, icon, tip));
    return inTray;
}

bool CTrayIcon::Modify(const QIcon& icon, const std::optional<QString>& tip)
{
    if (!inTray) {
        return false;
    }
    return host.Modify(MakeRecord(FlagsFor(0, icon, tip), 0, icon, tip));
}

bool CTrayIcon::Delete()
{
    if (!inTray) {
        return true;
    }
    if (!host.Delete(MakeRecord(0, 0, QIcon(), std::nullopt))) {
        return false;
    }
    inTray = false;
    return true;
}

bool CTrayIcon::ReAdd(unsigned callbackMessage, const QIcon& icon,
                      const std::optional<QString>& tip)
{
    if (!inTray) {
        return false;
    }
    // After a panel restart the icon is gone although we still count it in: put it back.
    host.Add(MakeRecord(FlagsFor(callbackMessage, icon, tip), callbackMessage, icon, tip));
    return true;
}

bool CTrayIcon::ShowMessage(const QString& title, const QString& body)
{
    if (!inTray) {
        return false;
    }
    return host.ShowMessage(MakeRecord(0, 0, QIcon(), std::nullopt), title, body);
}

bool CTrayIcon::TaskbarPresent() const
{
    return host.IsAvailable();
}

bool CTrayIcon::GetNotifyAreaRect(QRect& rect) const
{
    return host.IsAvailable() && host.GetNotifyAreaRect(rect) && rect.isValid();
}

void CTrayIcon::SetAnimator(Animator newAnimator)
{
    animator = std::move(newAnimator);
}

void CTrayIcon::Animate(const QRect& from, const QRect& to)
{
    if (animator) {
        animator(from, to);
    } else {
        CCaptionAnimation::Fly(from, to, kAnimationMilliseconds);
    }
}

bool CTrayIcon::ShowWindowAnimated(bool animate, bool show)
{
    if (!inTray || !window) {
        return false;
    }
    if (show && window->isVisible()) {
        if (!MayBeMinimisedUnseen()) {
            return BringToForeground(ForemostOwnedWindow(window));
        }
        // Shown anew, the window is on the screen again whatever the compositor did with it.
        window->hide();
    }
    // Without a known notification area the window still goes and comes, only without the
    // flight: a window that cannot come back from the tray would be lost.
    QRect notifyArea;
    const bool fly = animate && GetNotifyAreaRect(notifyArea);
    const QRect windowRect = window->frameGeometry();
    if (!show) {
        window->hide();
        if (fly) {
            Animate(windowRect, notifyArea);
        }
        return true;
    }
    if (fly) {
        Animate(notifyArea, windowRect);
    }
    // Back from the tray means back on the screen, even if the desktop had minimised it.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->activateWindow();
    return BringToForeground(ForemostOwnedWindow(window));
}

// A Wayland compositor minimises a window without telling it (xdg-shell has no minimised
// state): one that is shown but has not the focus may be off the screen, and the tray icon is
// then the only way back to it.
bool CTrayIcon::MayBeMinimisedUnseen()
{
    return CDesktopKind::IsWayland() && !QApplication::activeWindow();
}

bool CTrayIcon::SetTaskbarButton(bool on)
{
    if (!window) {
        return false;
    }
    const bool wasVisible = window->isVisible();
    if (wasVisible) {
        window->hide();
    }
    // Only the window's type changes (a tool window has no taskbar button); the hints stay.
    const Qt::WindowFlags hints = window->windowFlags() & ~Qt::WindowType_Mask;
    window->setWindowFlags(hints | (on ? windowType : Qt::Tool));
    if (wasVisible) {
        window->show();
    }
    return true;
}

void CTrayIcon::OnNotify(unsigned iconId, unsigned mouseMessage)
{
    if (iconId != kIconId || !trayEvents) {
        return;
    }
    switch (mouseMessage) {
    case mouse::LeftButtonUp:
        trayEvents->OnLeftClick();
        break;
    case mouse::LeftButtonDoubleClick:
        trayEvents->OnLeftDoubleClick();
        break;
    case mouse::RightButtonUp:
        trayEvents->OnRightClick();
        break;
    case mouse::RightButtonDoubleClick:
        trayEvents->OnRightDoubleClick();
        break;
    default:
        break; // button presses, moves and the middle button mean nothing here
    }
}

bool CTrayIcon::PopupMenu(QMenu* menu)
{
    if (!menu) {
        return false;
    }
    CTrayMenuDialog dialog(menu, window);
    return dialog.exec() == dialogs::ResultOk;
}
