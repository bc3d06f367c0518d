#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

// The main window's menus and keyboard accelerators, addressed by number like every other
// resource of the program. Each menu item becomes one QAction whose data() is its command id;
// a grayed item is a disabled action.
namespace menus {

constexpr unsigned IDR_TRAY_MENU = 142;
constexpr unsigned IDR_ACCELERATORS = 144;
constexpr unsigned IDR_MAIN_MENU = 147;

// Command ids of the menu items and accelerators.
constexpr int ID_TRAY_SHOW = 32772;
constexpr int ID_FILE_CONNECT = 32784;
constexpr int ID_FILE_DISCONNECT = 32785;
constexpr int ID_FILE_EXIT = 32786;
constexpr int ID_EDIT_COPY_ALL = 32787;
constexpr int ID_TOOL_SETTINGS = 32788;
constexpr int ID_HELP_ABOUT = 32789;
constexpr int ID_TOOL_RESET_ACTIVITY = 32790;
constexpr int ID_TOOL_RESTART_ROUTER = 32791;
constexpr int ID_TOOL_UPDATE_NOW = 32792;
// The graph window, an extra beside the standard commands.
constexpr int ID_TOOL_GRAPH = 32793;

// Builds the popups of menu `menuId` (147 or 142) as children of `owner`, in their order.
// False, and nothing built, for an unknown id or one that a test has made missing.
bool LoadMenu(unsigned menuId, QWidget* owner, QList<QMenu*>& popups);

// Puts the popups into a menu bar.
void FillMenuBar(QMenuBar& bar, const QList<QMenu*>& popups);

// The action of `command` in `menu` or its submenus; nullptr when the menu has none.
QAction* FindCommand(const QMenu& menu, int command);

// Enables or grays every item of `command` in `menu`.
void EnableCommand(const QMenu& menu, int command, bool enabled);

// The accelerator table 144 as shortcuts of `window` (active while the window or one of its
// children has the focus), each calling `onCommand` with its command id. False, and nothing
// made, when the table cannot be loaded.
bool LoadAccelerators(unsigned tableId, QWidget* window, std::function<void(int)> onCommand,
                      QList<QShortcut*>& shortcuts);

// Lets a test make one of these resources missing for the lifetime of the object.
class CScopedMissing
{
public:
    explicit CScopedMissing(unsigned resourceId);
    ~CScopedMissing();
    CScopedMissing(const CScopedMissing&) = delete;
    CScopedMissing& operator=(const CScopedMissing&) = delete;

private:
    unsigned resourceId;
};

} // namespace menus
