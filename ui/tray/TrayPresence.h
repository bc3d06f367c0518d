#pragma once

#include "core/DisplayTexts.h"

#include <QIcon>
#include <QString>
#include <mutex>

class CSettings;
class CTrayIcon;
class QWidget;

// Where the main window is present: with its icon in the tray or with its taskbar button, never
// with neither. Keeps the icon's picture and tip in step with the data texts on display, and
// hides a minimised window into the tray.
class CTrayPresence
{
public:
    // None of the five is owned; `display` is read under `displayLock`.
    CTrayPresence(CTrayIcon& tray, CSettings& settings, QWidget& window,
                  const SDisplayTexts& display, std::mutex& displayLock);

    // The icon is in the tray only while the setting is on and the desktop took the icon.
    bool InUse() const;
    // Puts the icon in the tray (`show`) or takes it out, the taskbar button going the other
    // way; `retry` repeats each step until it succeeds. False when the change failed.
    bool Set(bool retry, bool show);
    // Brings the icon up to date with the display; false when that failed and the user is to
    // be told.
    bool Refresh();

    // The window's state changed: minimised into the tray, or restored from it.
    void OnMinimised();
    void OnRestored();

    const QIcon& ActiveIcon() const { return activeIcon; }
    const QIcon& IdleIcon() const { return idleIcon; }

private:
    bool BuildTip(QIcon& icon, QString& tip);
    void HideIntoTray();

    CTrayIcon& tray;
    CSettings& settings;
    QWidget& window;
    const SDisplayTexts& display;
    std::mutex& displayLock;
    QIcon activeIcon;
    QIcon idleIcon;
};
