/*
 * Routes menu items and accelerators to one handler by command number, and keeps the grayed state
 * of the bar and the tray menu in step. The tray popup exists from construction on, while the
 * bar's popups are an empty list until BuildMenuBar runs. State changes walk both sets of popups,
 * and an accelerator looks at the bar's item before it reaches the handler. BuildMenuBar shifts
 * the controls it finds and enlarges the window, so it belongs after the controls are made and
 * must run once.
 */
#include "ui/windows/MainMenus.h"

#include "resources/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace menus;

namespace {

// The commands that exist only while a session runs.
constexpr int kSessionCommands[] = {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY,
                                    ID_TOOL_RESTART_ROUTER, ID_TOOL_UPDATE_NOW};

} // namespace

CMainMenus::CMainMenus(QWidget& window, CommandHandler handler)
    : window(window), handler(std::move(handler))
{
    // The list is emptied before each retry, so first() below takes a popup from the load that
    // succeeded.
    while (!LoadMenu(IDR_TRAY_MENU, &window, trayMenu))
        trayMenu.clear();
    QObject::connect(trayMenu.first(), &QMenu::triggered, &window,
                     [this](QAction* action) { this->handler(action->data().toInt()); });
}

// As on a window whose menu lies outside its client area: the controls move down below the bar
// and the window grows by its height.
void CMainMenus::BuildMenuBar()
{
    menuBar = new QMenuBar(&window);
    LoadMenu(IDR_MAIN_MENU, &window, menuPopups);
    FillMenuBar(*menuBar, menuPopups);
    for (QMenu* popup : menuPopups)
        QObject::connect(popup, &QMenu::triggered, &window,
                         [this](QAction* action) { handler(action->data().toInt()); });

    // The old size is read before anything changes. With a client area of 400 by 300 and a bar 22
    // high, a control at y 10 goes to 32 and the window becomes 400 by 322.
    const QSize client = window.size();
    const int menuHeight = menuBar->sizeHint().height();
    // Direct children only: deeper widgets are placed relative to their parent and move with it.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != menuBar)
            child->move(child->x(), child->y() + menuHeight);
    }
    menuBar->setGeometry(0, 0, client.width(), menuHeight);
    window.setFixedSize(client.width(), client.height() + menuHeight);
}

bool CMainMenus::LoadAccelerators()
{
    return menus::LoadAccelerators(
        IDR_ACCELERATORS, &window, [this](int command) { OnAccelerator(command); }, accelerators);
}

QMenu* CMainMenus::TrayPopup() const
{
    return trayMenu.value(0, nullptr);
}

QList<QMenu*> CMainMenus::BothMenus() const
{
    QList<QMenu*> menus = menuPopups;
    menus.append(TrayPopup());
    return menus;
}

void CMainMenus::SetConnected(bool connected)
{
    for (const QMenu* menu : BothMenus()) {
        EnableCommand(*menu, ID_FILE_CONNECT, !connected);
        for (int command : kSessionCommands)
            EnableCommand(*menu, command, connected);
    }
}

void CMainMenus::SetWaiting()
{
    // The order matters: SetConnected(false) grays Disconnect with the other session commands, and
    // only then is it enabled again.
    SetConnected(false);
    for (const QMenu* menu : BothMenus())
        EnableCommand(*menu, ID_FILE_DISCONNECT, true);
}

void CMainMenus::SetDialogCommands(bool enabled)
{
    for (const QMenu* menu : BothMenus()) {
        EnableCommand(*menu, ID_HELP_ABOUT, enabled);
        EnableCommand(*menu, ID_TOOL_SETTINGS, enabled);
    }
}

// A grayed menu item has no accelerator either.
void CMainMenus::OnAccelerator(int command)
{
    // The first popup of the bar that holds the command decides. A command without an item there
    // has no grayed state to respect and goes straight to the handler below.
    for (const QMenu* popup : menuPopups) {
        if (const QAction* item = FindCommand(*popup, command)) {
            if (item->isEnabled())
                handler(command);
            return;
        }
    }
    handler(command);
}
