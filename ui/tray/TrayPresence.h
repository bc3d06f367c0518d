#pragma once

#include "core/DisplayTexts.h"
#include "ui/notify/TrayMessages.h"
#include "ui/tray/TrayEvents.h"

#include <QIcon>
#include <QString>
#include <functional>
#include <mutex>

class CSettings;
class CTrayIcon;
class QMenu;
class QWidget;

// Where the main window is present: with its icon in the tray or with its taskbar button, never
// with neither. Keeps the icon's picture and tip in step with the data texts on display, and
// hides a minimised window into the tray. The icon's clicks come here: a left click is the
// window's show command, a right click opens the tray menu.
class CTrayPresence final : public ITrayEvents, public ITrayMessages
{
public:
    using CommandHandler = std::function<void(int command)>;

    // None of the six is owned; `display` is read under `displayLock`; `onCommand` runs the
    // window's commands.
    CTrayPresence(CTrayIcon& tray, CSettings& settings, QWidget& window,
                  const SDisplayTexts& display, std::mutex& displayLock, QMenu* trayMenu,
                  CommandHandler onCommand);

    // The icon is in the tray only while the setting is on and the desktop took the icon.
    bool InUse() const;
    // Puts the icon in the tray (`show`) or takes it out, the taskbar button going the other
    // way; `retry` repeats each step until it succeeds. False when the change failed.
    bool Set(bool retry, bool show);
    // Brings the icon up to date with the display; false when that failed and the user is to
    // be told.
    bool Refresh();

    // The window's state changed from `oldState`: minimised into the tray, or restored.
    void OnStateChange(Qt::WindowStates oldState);
    // The window's close button. Where the desktop never tells a window that it was minimised
    // (Wayland: xdg-shell has no such state), a window with its icon in the tray goes there
    // instead of ending, the first time with a notice of where it went and how to end the
    // monitor. False when the window is to close as ever.
    bool CloseIntoTray();

    const QIcon& ActiveIcon() const { return activeIcon; }
    const QIcon& IdleIcon() const { return idleIcon; }

    // ITrayEvents.
    void OnLeftClick() override;
    void OnLeftDoubleClick() override;
    void OnRightClick() override;
    void OnRightDoubleClick() override;

    // ITrayMessages: a balloon from the icon, where the desktop shows no notifications; lost
    // when the icon is not in the tray either.
    void ShowTrayMessage(const QString& title, const QString& body) override;

private:
    bool BuildTip(QIcon& icon, QString& tip);
    void RememberShown(const QIcon& icon, const QString& tip);
    void OnMinimised();
    void HideIntoTray();
    void ShowIfHiddenInTray();
    void OnRestored();

    CTrayIcon& tray;
    CSettings& settings;
    QWidget& window;
    const SDisplayTexts& display;
    std::mutex& displayLock;
    QMenu* trayMenu;
    CommandHandler onCommand;
    QIcon activeIcon;
    QIcon idleIcon;
    // What the tray was last given: each new picture or tip costs the desktop a redraw, so a
    // refresh hands over only what changed.
    qint64 shownIconKey = 0;
    QString shownTip;
    QString shownStateLine; // travels with the tip
    bool closeNoticeShown = false;
};
