// The menus 147 and 142 and the accelerator table 144 as the main window gets them.

#include "resources/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

using namespace menus;

namespace {

// A separator is matched on its null text alone, so the 0 and true in the {nullptr, 0, true} rows
// are fillers that no check reads.
struct SItem
{
    const char* text; // nullptr: a separator
    int command;
    bool enabled;
};

// Compares a popup with the expected rows position by position, so a moved item fails just as a
// missing one does. A fatal check in here leaves this helper but not the test that called it,
// which goes on to its next popup.
void ExpectItems(const QMenu& menu, const std::vector<SItem>& expected)
{
    const QList<QAction*> actions = menu.actions();
    // The count has to be a fatal check: the loop walks the menu's actions and uses the same index
    // on the expected rows, so a menu with extra items would read past their end.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()))
        << menu.title().toStdString();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const SItem& item = expected[static_cast<std::size_t>(i)];
        const QAction* action = actions[i];
        // A separator has no text or command worth comparing, so the loop goes straight to the
        // next row.
        if (!item.text) {
            EXPECT_TRUE(action->isSeparator()) << i;
            continue;
        }
        // The whole text is compared, with the ampersand that marks the mnemonic and the key name
        // after the tab. "E&xit\tCtrl+X" and the tray's "E&xit" are therefore different texts for
        // the same command.
        EXPECT_EQ(action->text().toStdString(), item.text);
        // The command number travels in the action's data, which is how a clicked item can be told
        // apart without looking at its text.
        EXPECT_EQ(action->data().toInt(), item.command) << item.text;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.text;
    }
}

// Fixes the state of a freshly loaded menu bar, before any EnableCommand call: Connect, Disconnect
// and the router commands start grayed, while Exit, Copy All, Settings, Graph and About start
// enabled.
TEST(MenusTest, TheMenuBarHasItsFourPopupsWithTheirItemsAndGrayedStates)
{
    QWidget owner;
    QList<QMenu*> popups;
    ASSERT_TRUE(LoadMenu(IDR_MAIN_MENU, &owner, popups));
    // Fatal, because the lines below index popups 0 to 3 directly.
    ASSERT_EQ(popups.size(), 4);
    EXPECT_EQ(popups[0]->title(), QStringLiteral("&File"));
    ExpectItems(*popups[0], {{"C&onnect\tCtrl+O", ID_FILE_CONNECT, false},
                             {"&Disconnect\tCtrl+D", ID_FILE_DISCONNECT, false},
                             {nullptr, 0, true},
                             {"E&xit\tCtrl+X", ID_FILE_EXIT, true}});
    EXPECT_EQ(popups[1]->title(), QStringLiteral("&Edit"));
    ExpectItems(*popups[1], {{"&Copy All\tCtrl+C", ID_EDIT_COPY_ALL, true}});
    EXPECT_EQ(popups[2]->title(), QStringLiteral("&Tool"));
    ExpectItems(*popups[2], {{"&Reset Activity\tCtrl+R", ID_TOOL_RESET_ACTIVITY, false},
                             {"R&estart Router\tCtrl+E", ID_TOOL_RESTART_ROUTER, false},
                             {nullptr, 0, true},
                             {"&Settings...\tCtrl+S", ID_TOOL_SETTINGS, true},
                             {nullptr, 0, true},
                             {"&Update Now\tCtrl+U", ID_TOOL_UPDATE_NOW, false},
                             {nullptr, 0, true},
                             {"&Graph...\tCtrl+G", ID_TOOL_GRAPH, true}});
    EXPECT_EQ(popups[3]->title(), QStringLiteral("&Help"));
    ExpectItems(*popups[3], {{"&About\tCtrl+A", ID_HELP_ABOUT, true}});
}

// The tray menu shares its command numbers with the menu bar, apart from ID_TRAY_SHOW, so one
// command handler can serve both. Its texts carry no key names.
TEST(MenusTest, TheTrayMenuIsOnePopupWithTheSessionCommandsGrayed)
{
    QWidget owner;
    QList<QMenu*> popups;
    ASSERT_TRUE(LoadMenu(IDR_TRAY_MENU, &owner, popups));
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->title(), QStringLiteral("System Tray"));
    ExpectItems(*popups[0], {{"S&how...", ID_TRAY_SHOW, true},
                             {nullptr, 0, true},
                             {"C&onnect", ID_FILE_CONNECT, false},
                             {"&Disconnect", ID_FILE_DISCONNECT, false},
                             {nullptr, 0, true},
                             {"&Copy All", ID_EDIT_COPY_ALL, true},
                             {nullptr, 0, true},
                             {"&Reset Activity", ID_TOOL_RESET_ACTIVITY, false},
                             {"R&estart Router", ID_TOOL_RESTART_ROUTER, false},
                             {"&Settings...", ID_TOOL_SETTINGS, true},
                             {"&Update Now", ID_TOOL_UPDATE_NOW, false},
                             {"&Graph...", ID_TOOL_GRAPH, true},
                             {nullptr, 0, true},
                             {"&About", ID_HELP_ABOUT, true},
                             {nullptr, 0, true},
                             {"E&xit", ID_FILE_EXIT, true}});
    // The items are found and changed by command.
    EnableCommand(*popups[0], ID_FILE_CONNECT, true);
    // Connect was loaded grayed, as the list above shows, so finding it enabled proves that
    // EnableCommand changed it.
    EXPECT_TRUE(FindCommand(*popups[0], ID_FILE_CONNECT)->isEnabled());
    // A command that the popup does not have gives a null pointer, so callers with an uncertain
    // number must test the result.
    EXPECT_EQ(FindCommand(*popups[0], 12345), nullptr);
}

TEST(MenusTest, TheAcceleratorsCallTheirCommands)
{
    QWidget window;
    // The callback writes to this vector by reference, so the vector has to live for as long as a
    // shortcut may still be activated.
    std::vector<int> commands;
    QList<QShortcut*> shortcuts;
    ASSERT_TRUE(LoadAccelerators(
        IDR_ACCELERATORS, &window, [&](int command) { commands.push_back(command); }, shortcuts));
    // The order counts: shortcut i is compared with row i, and the rows run alphabetically by key.
    const std::vector<std::pair<const char*, int>> expected = {
        {"Ctrl+A", ID_HELP_ABOUT},          {"Ctrl+C", ID_EDIT_COPY_ALL},
        {"Ctrl+D", ID_FILE_DISCONNECT},     {"Ctrl+E", ID_TOOL_RESTART_ROUTER},
        {"Ctrl+G", ID_TOOL_GRAPH},          {"Ctrl+O", ID_FILE_CONNECT},
        {"Ctrl+R", ID_TOOL_RESET_ACTIVITY}, {"Ctrl+S", ID_TOOL_SETTINGS},
        {"Ctrl+U", ID_TOOL_UPDATE_NOW},     {"Ctrl+X", ID_FILE_EXIT},
    };
    ASSERT_EQ(shortcuts.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QShortcut* shortcut = shortcuts[static_cast<qsizetype>(i)];
        EXPECT_EQ(shortcut->key(), QKeySequence(QString::fromLatin1(expected[i].first)));
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
        // Raising the signal directly avoids key events, which would need a shown window with the
        // focus.
        emit shortcut->activated();
        // One activation must add exactly one command: after the first shortcut the size is 1,
        // after the second 2. Being fatal, the check also keeps back() away from an empty vector.
        ASSERT_EQ(commands.size(), i + 1);
        EXPECT_EQ(commands.back(), expected[i].second) << expected[i].first;
    }
}

TEST(MenusTest, AnUnknownOrMissingResourceBuildsNothing)
{
    QWidget owner;
    QList<QMenu*> popups;
    EXPECT_FALSE(LoadMenu(999, &owner, popups));
    QList<QShortcut*> shortcuts;
    {
        // The main menu counts as missing while this object lives, which the inner block limits to
        // the two loads below.
        CScopedMissing missing(IDR_MAIN_MENU);
        EXPECT_FALSE(LoadMenu(IDR_MAIN_MENU, &owner, popups));
        // Only that one is missing.
        EXPECT_TRUE(LoadMenu(IDR_TRAY_MENU, &owner, popups));
    }
    {
        CScopedMissing missing(IDR_ACCELERATORS);
        EXPECT_FALSE(LoadAccelerators(
            IDR_ACCELERATORS, &owner, [](int) {}, shortcuts));
    }
    EXPECT_TRUE(shortcuts.empty());
    // The single popup is the tray menu's; the failed loads of 999 and of the main menu added none
    // to the list.
    EXPECT_EQ(popups.size(), 1);
    // The same call that failed inside the block succeeds here, so the missing state ended with
    // its object.
    EXPECT_TRUE(LoadAccelerators(
        IDR_ACCELERATORS, &owner, [](int) {}, shortcuts));
}

} // namespace
