#pragma once

#include <QList>
#include <functional>

class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

// The main window's menus: the menu bar (menu 147), the tray menu (menu 142) and the
// accelerators, each command handed to one handler. A command is grayed or not in the menu bar
// and the tray menu alike, and a grayed item has no accelerator either.
class CMainMenus
{
public:
    using CommandHandler = std::function<void(int command)>;

    // Loads the tray menu (again until it loads); its items belong to `window`.
    CMainMenus(QWidget& window, CommandHandler handler);

    // The menu bar above the window's controls, made once while the window is built.
    void BuildMenuBar();
    bool LoadAccelerators();

    // The connect command grayed and the session commands not, or the other way.
    void SetConnected(bool connected);
    // While a reconnection waits: Connect (at once) and Disconnect (no more retries) both
    // enabled, the other session commands grayed.
    void SetWaiting();
    // About and Settings.
    void SetDialogCommands(bool enabled);

    QMenuBar* MenuBar() const { return menuBar; }
    const QList<QMenu*>& MenuPopups() const { return menuPopups; }
    QMenu* TrayPopup() const;

private:
    QList<QMenu*> BothMenus() const;
    void OnAccelerator(int command);

    QWidget& window;
    CommandHandler handler;
    QMenuBar* menuBar = nullptr;
    QList<QMenu*> menuPopups; // menu 147
    QList<QMenu*> trayMenu;   // menu 142; its first popup is the tray menu
    QList<QShortcut*> accelerators;
};
