#pragma once

#include <functional>
#include <memory>

class CDesktopNotifier;
class CTrayIcon;
class CTrayPresence;
class QDialog;

// How the main window appears: its show at start-up (hidden in the tray, minimised and
// inactive, or normal), brought up in front, and its place kept after its first show.
class CWindowAppearance
{
public:
    // `place` gives the window the place its first show would (the dialog's own centring);
    // none of the objects is owned.
    CWindowAppearance(QDialog& window, CTrayIcon& tray, CTrayPresence& trayPresence,
                      std::function<void()> place);
    ~CWindowAppearance();

    // A start at log-on leaves the window hidden until the user asks for it.
    void SetAutoLoadHidden(bool hidden) { autoLoadHidden = hidden; }
    bool IsAutoLoadHidden() const { return autoLoadHidden; }

    void ShowOnStart();
    // Out of the tray or on the screen, in front; `windowEnded`: the window has ended and is
    // not shown again.
    void BringUp(bool animate, bool windowEnded);
    // After each show: the window keeps the place it has from now on.
    void OnShown();
    // After a later start's hand-over, on Wayland, where the desktop gives the focus only with
    // an activation token it accepts: a window still without the focus a moment later is open
    // but behind the others, and a notice says so.
    void CheckBroughtToFront();

    // How long the desktop is given to hand the focus over.
    static constexpr int kFrontCheckMs = 1000;

private:
    void ShowMinimisedInactive();

    QDialog& window;
    CTrayIcon& tray;
    CTrayPresence& trayPresence;
    std::function<void()> place;
    bool autoLoadHidden = false;
    std::unique_ptr<CDesktopNotifier> notifier; // made at the first notice
};
