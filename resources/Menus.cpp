/*
 * Builds the program's menus and keyboard shortcuts from constant tables. Loading a menu walks its
 * table once and creates Qt popups whose actions carry command ids, and later searches and
 * enabling go by those ids, not by text. Shortcuts are separate objects that pass the same ids to
 * a callback. Both loaders first consult a shared set of resources marked as missing, which lets a
 * failed load be simulated.
 */
#include "resources/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <iterator>
#include <set>

namespace menus {

namespace {

// Tells BuildPopups what to do with a row.
enum class EKind
{
    // Starts a new popup; the rows after it belong to it until the next Popup row.
    Popup,
    Item,
    Separator
};

struct SMenuEntry
{
    EKind kind;
    const char* text; // "\t" separates the shortcut shown beside the item
    // Left at 0 for popups and separators, where it is not read.
    int command;
    // Only the state at creation; EnableCommand changes it later.
    bool grayed;
};

// The key after the tab is display text and triggers nothing by itself. It must be kept in step
// with kAccelerators, which does the work.
constexpr SMenuEntry kMainMenu[] = {
    {EKind::Popup, "&File", 0, false},
    {EKind::Item, "C&onnect\tCtrl+O", ID_FILE_CONNECT, true},
    {EKind::Item, "&Disconnect\tCtrl+D", ID_FILE_DISCONNECT, true},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "E&xit\tCtrl+X", ID_FILE_EXIT, false},
    {EKind::Popup, "&Edit", 0, false},
    {EKind::Item, "&Copy All\tCtrl+C", ID_EDIT_COPY_ALL, false},
    {EKind::Popup, "&Tool", 0, false},
    {EKind::Item, "&Reset Activity\tCtrl+R", ID_TOOL_RESET_ACTIVITY, true},
    {EKind::Item, "R&estart Router\tCtrl+E", ID_TOOL_RESTART_ROUTER, true},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&Settings...\tCtrl+S", ID_TOOL_SETTINGS, false},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&Update Now\tCtrl+U", ID_TOOL_UPDATE_NOW, true},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&Graph...\tCtrl+G", ID_TOOL_GRAPH, false},
    {EKind::Popup, "&Help", 0, false},
    {EKind::Item, "&About\tCtrl+A", ID_HELP_ABOUT, false},
};

// A single popup reusing the main menu's command ids, so both menus can share one handler. Only
// ID_TRAY_SHOW is its own.
constexpr SMenuEntry kTrayMenu[] = {
    {EKind::Popup, "System Tray", 0, false},
    {EKind::Item, "S&how...", ID_TRAY_SHOW, false},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "C&onnect", ID_FILE_CONNECT, true},
    {EKind::Item, "&Disconnect", ID_FILE_DISCONNECT, true},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&Copy All", ID_EDIT_COPY_ALL, false},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&Reset Activity", ID_TOOL_RESET_ACTIVITY, true},
    {EKind::Item, "R&estart Router", ID_TOOL_RESTART_ROUTER, true},
    {EKind::Item, "&Settings...", ID_TOOL_SETTINGS, false},
    {EKind::Item, "&Update Now", ID_TOOL_UPDATE_NOW, true},
    {EKind::Item, "&Graph...", ID_TOOL_GRAPH, false},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "&About", ID_HELP_ABOUT, false},
    {EKind::Separator, nullptr, 0, false},
    {EKind::Item, "E&xit", ID_FILE_EXIT, false},
};

struct SAccelerator
{
    const char* keys; // in QKeySequence's portable form
    int command;
};

// These keys are independent of the menu actions: graying an item does not switch off its key, so
// onCommand still receives the command.
constexpr SAccelerator kAccelerators[] = {
    {"Ctrl+A", ID_HELP_ABOUT},          {"Ctrl+C", ID_EDIT_COPY_ALL},
    {"Ctrl+D", ID_FILE_DISCONNECT},     {"Ctrl+E", ID_TOOL_RESTART_ROUTER},
    {"Ctrl+G", ID_TOOL_GRAPH},          {"Ctrl+O", ID_FILE_CONNECT},
    {"Ctrl+R", ID_TOOL_RESET_ACTIVITY}, {"Ctrl+S", ID_TOOL_SETTINGS},
    {"Ctrl+U", ID_TOOL_UPDATE_NOW},     {"Ctrl+X", ID_FILE_EXIT},
};

// A multiset, so that two CScopedMissing objects may name the same id; it stays missing until both
// are gone.
std::multiset<unsigned>& MissingResources()
{
    static std::multiset<unsigned> missing;
    return missing;
}

bool IsMissing(unsigned resourceId)
{
    return MissingResources().count(resourceId) != 0;
}

// Taking the array by reference lets the compiler supply N, so tables of different lengths need no
// end marker.
template <std::size_t N>
void BuildPopups(const SMenuEntry (&entries)[N], QWidget* owner, QList<QMenu*>& popups)
{
    // The popup being filled. A table must begin with a Popup row, because the other cases use
    // this pointer unchecked.
    QMenu* popup = nullptr;
    for (const SMenuEntry& entry : entries) {
        switch (entry.kind) {
        case EKind::Popup:
            popup = new QMenu(QString::fromLatin1(entry.text), owner);
            popups.append(popup);
            break;
        case EKind::Separator:
            popup->addSeparator();
            break;
        case EKind::Item: {
            QAction* action = popup->addAction(QString::fromLatin1(entry.text));
            // The key by which FindCommand and EnableCommand recognise the item.
            action->setData(entry.command);
            action->setEnabled(!entry.grayed);
            break;
        }
        }
    }
}

} // namespace

// Appends to the list without clearing it, so a second call adds a second set of popups.
bool LoadMenu(unsigned menuId, QWidget* owner, QList<QMenu*>& popups)
{
    if (IsMissing(menuId))
        return false;
    if (menuId == IDR_MAIN_MENU)
        BuildPopups(kMainMenu, owner, popups);
    else if (menuId == IDR_TRAY_MENU)
        BuildPopups(kTrayMenu, owner, popups);
    else
        return false;
    return true;
}

// The popups remain children of the owner given to LoadMenu; the bar does not take them over.
void FillMenuBar(QMenuBar& bar, const QList<QMenu*>& popups)
{
    for (QMenu* popup : popups)
        bar.addMenu(popup);
}

QAction* FindCommand(const QMenu& menu, int command)
{
    // Searches depth first and returns the first match. Separators are skipped because their empty
    // data reads as 0 and would match command 0.
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindCommand(*sub, command))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            return action;
        }
    }
    return nullptr;
}

// Goes on after a match, unlike FindCommand. The main and tray menus hold separate actions for a
// shared command, so each menu needs its own call.
void EnableCommand(const QMenu& menu, int command, bool enabled)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            EnableCommand(*sub, command, enabled);
        else if (!action->isSeparator() && action->data().toInt() == command)
            action->setEnabled(enabled);
    }
}

bool LoadAccelerators(unsigned tableId, QWidget* window, std::function<void(int)> onCommand,
                      QList<QShortcut*>& shortcuts)
{
    if (tableId != IDR_ACCELERATORS || IsMissing(tableId))
        return false;
    for (const SAccelerator& accelerator : kAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(accelerator.keys)), window);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = accelerator.command;
        // Captures copies, because the lambda outlives this loop and the caller's function object.
        // Naming the window as context ends the connection when the window is destroyed.
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [onCommand, command] { onCommand(command); });
        shortcuts.append(shortcut);
    }
    return true;
}

CScopedMissing::CScopedMissing(unsigned id) : resourceId(id)
{
    MissingResources().insert(resourceId);
}

CScopedMissing::~CScopedMissing()
{
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // objects with the same id. The constructor's insert guarantees that find succeeds.
    MissingResources().erase(MissingResources().find(resourceId));
}

} // namespace menus
