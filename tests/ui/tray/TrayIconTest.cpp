/*
 * Checks the tray icon and the helpers around it, mostly without a real desktop panel. Calls on
 * the icon end up as records in a fake host, whose answers can be switched to refusals, and clicks
 * travel back through OnNotify into a list of event names. The window's own show and hide events
 * and the flights asked of the animator are recorded too. In most icon tests Add must succeed
 * first, since the other operations depend on the icon being in the tray. The plain tests at the
 * end cover the menu dialog, the system host, the caption flight, the window order and posted
 * messages.
 */
#include "ui/tray/TrayIcon.h"

#include "resources/Artwork.h"
#include "tests/support/ui/FakeTrayHost.h"
#include "ui/app/WindowMessage.h"
#include "ui/tray/CaptionAnimation.h"
#include "ui/tray/SystemTrayHost.h"
#include "ui/tray/TrayEvents.h"
#include "ui/tray/TrayMenuDialog.h"
#include "ui/windows/WindowStack.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Operation = CFakeTrayHost::EOperation;

// Keeps the name of each event in order of arrival, so a test can check both that the right one
// came and that no other did.
class CRecordedEvents final : public ITrayEvents
{
public:
    void OnLeftClick() override { calls.push_back("left"); }
    void OnLeftDoubleClick() override { calls.push_back("left double"); }
    void OnRightClick() override { calls.push_back("right"); }
    void OnRightDoubleClick() override { calls.push_back("right double"); }

    std::vector<std::string> calls;
};

// A main window stand-in that keeps what it receives.
class CWindow : public QDialog
{
public:
    CWindow() { resize(300, 200); }

    std::vector<std::string> shows; // "show" and "hide" in order
    std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> messages;

protected:
    bool event(QEvent* event) override
    {
        // The cast below relies on this check of the type. Such a message is consumed here;
        // everything else goes on to QDialog, which still has to do the showing and hiding.
        if (event->type() == CWindowMessageEvent::EventType()) {
            const auto* message = static_cast<CWindowMessageEvent*>(event);
            messages.emplace_back(message->Message(), message->First(), message->Second());
            return true;
        }
        if (event->type() == QEvent::Show) {
            shows.push_back("show");
        } else if (event->type() == QEvent::Hide) {
            shows.push_back("hide");
        }
        return QDialog::event(event);
    }
};

// Wires one icon to the fake host, the window and the recorders. Nothing is added to the tray yet,
// so each test decides when that happens.
class TrayIconTest : public ::testing::Test
{
protected:
    TrayIconTest()
    {
        tray.SetWindow(&window);
        tray.SetEvents(&events);
        // Replaces the real flight: the rectangles are noted and the call returns at once, so
        // tests neither draw nor wait.
        tray.SetAnimator(
            [this](const QRect& from, const QRect& to) { flights.emplace_back(from, to); });
    }

    // The record of the newest host call. At least one call must have been made, as back() on an
    // empty vector is undefined.
    const STrayRecord& Last() const { return host.calls.back().record; }

    CFakeTrayHost host;
    CTrayIcon tray{host};
    CWindow window;
    CRecordedEvents events;
    std::vector<std::pair<QRect, QRect>> flights;
    const QIcon icon = CArtwork::Icon(artwork::IDI_ACTIVE);
};

TEST_F(TrayIconTest, AddHandsOverTheRecordWithTheFlagsOfWhatIsGiven)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("Corvalink")));
    EXPECT_TRUE(tray.IsInTray());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].operation, Operation::Add);
    EXPECT_EQ(Last().window, &window);
    EXPECT_EQ(Last().id, 1u);
    // All three parts were given, so all three flags are set; the tests below write the same sum
    // as 7.
    EXPECT_EQ(Last().flags,
              STrayRecord::FlagMessage | STrayRecord::FlagIcon | STrayRecord::FlagTip);
    EXPECT_EQ(Last().callbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(Last().tip, QStringLiteral("Corvalink"));

    // Already in the tray: refused without asking the notification area.
    EXPECT_FALSE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("again")));
    EXPECT_EQ(host.calls.size(), 1u);
}

// A flag tells the host which fields of the record count, so one too many would overwrite
// something the caller did not mean to change.
TEST_F(TrayIconTest, FlagsNameOnlyWhatIsGiven)
{
    struct SCase
    {
        unsigned message;
        bool withIcon;
        std::optional<QString> tip;
        unsigned addFlags, modifyFlags;
    };
    // An empty tip is still a tip and sets its flag, while nullopt leaves it out. Modify takes no
    // message, so the first case gives no flags at all there, and the last goes from 7 to icon and
    // tip only.
    const SCase cases[] = {
        {WM_TRAY_NOTIFY, false, std::nullopt, STrayRecord::FlagMessage, 0},
        {0, true, std::nullopt, STrayRecord::FlagIcon, STrayRecord::FlagIcon},
        {0, false, QString(), STrayRecord::FlagTip, STrayRecord::FlagTip},
        {WM_TRAY_NOTIFY, true, QStringLiteral("t"), 7,
         STrayRecord::FlagIcon | STrayRecord::FlagTip},
    };
    for (const SCase& c : cases) {
        // A fresh host and icon for each case, because a second Add on the same icon would be
        // refused.
        CFakeTrayHost fresh;
        CTrayIcon other(fresh);
        other.SetWindow(&window);
        // A null QIcon is how a caller says that no icon is given.
        const QIcon given = c.withIcon ? icon : QIcon();
        ASSERT_TRUE(other.Add(c.message, given, c.tip));
        EXPECT_EQ(fresh.calls.back().record.flags, c.addFlags);
        ASSERT_TRUE(other.Modify(given, c.tip));
        EXPECT_EQ(fresh.calls.back().operation, Operation::Modify);
        EXPECT_EQ(fresh.calls.back().record.flags, c.modifyFlags);
        EXPECT_EQ(fresh.calls.back().record.callbackMessage, 0u);
    }
}

TEST_F(TrayIconTest, TipIsCutTo63Characters)
{
    const QString exact(63, QLatin1Char('a'));
    EXPECT_EQ(CTrayIcon::CutTip(exact), exact);
    EXPECT_EQ(CTrayIcon::CutTip(exact + "b"), exact);
    EXPECT_EQ(CTrayIcon::CutTip(QString(200, QLatin1Char('x'))).size(), 63);
    EXPECT_EQ(CTrayIcon::CutTip(QStringLiteral("short")), QStringLiteral("short"));
    // A character of two code units at the cut goes whole.
    const QString wide =
        QString(62, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x93\xB6") + "z";
    // The wide character fills units 62 and 63, counted from 0. A cut after 63 units would keep
    // half of it, so the result stops at 62.
    EXPECT_EQ(CTrayIcon::CutTip(wide), QString(62, QLatin1Char('a')));

    // The cut must also be applied on the way to the host, by Add as well as by Modify.
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QString(100, QLatin1Char('t'))));
    EXPECT_EQ(Last().tip, QString(63, QLatin1Char('t')));
    ASSERT_TRUE(tray.Modify(icon, QString(64, QLatin1Char('m'))));
    EXPECT_EQ(Last().tip, QString(63, QLatin1Char('m')));
}

TEST_F(TrayIconTest, TheStateLineGoesBelowEveryTipOutsideItsCut)
{
    tray.SetStateLine(QStringLiteral("Connected, 40.1 KB/s down, 4.0 KB/s up"));
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QString(100, QLatin1Char('t'))));
    EXPECT_EQ(Last().tip, QString(63, QLatin1Char('t'))) << "the tip is cut as before";
    EXPECT_EQ(Last().stateLine, QStringLiteral("Connected, 40.1 KB/s down, 4.0 KB/s up"));
    // A new state line reaches the host together with the next tip that is handed over.
    tray.SetStateLine(QStringLiteral("Reconnecting in 20 s"));
    ASSERT_TRUE(tray.Modify(icon, QStringLiteral("Corvalink")));
    EXPECT_EQ(host.current.stateLine, QStringLiteral("Reconnecting in 20 s"));
    // A change of the icon alone leaves the tip and its line as they are.
    tray.SetStateLine(QString());
    ASSERT_TRUE(tray.Modify(icon, std::nullopt));
    // The line was already cleared, but without a tip in the call the host keeps the old one. The
    // next Modify with a tip takes it away.
    EXPECT_EQ(host.current.stateLine, QStringLiteral("Reconnecting in 20 s"));
    ASSERT_TRUE(tray.Modify(icon, QStringLiteral("Corvalink")));
    EXPECT_TRUE(host.current.stateLine.isEmpty());
}

TEST_F(TrayIconTest, ABalloonComesFromTheIconOnlyWhileItIsInTheTray)
{
    // Before Add there is no icon for the balloon to come from, so the caller gets false and can
    // tell that nothing was shown.
    EXPECT_FALSE(tray.ShowMessage(QStringLiteral("DSL line down"), QStringLiteral("body")));
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("Corvalink")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("DSL line down"), QStringLiteral("body")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, QStringLiteral("DSL line down"));
    EXPECT_EQ(host.messages[0].body, QStringLiteral("body"));
}

TEST_F(TrayIconTest, RefusedAddLeavesTheIconOutAndEverythingElseDoesNothing)
{
    host.refuseAdd = true;
    EXPECT_FALSE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    EXPECT_FALSE(tray.IsInTray());
    // Taken after the refused Add. The same number at the end proves that none of the calls
    // between went to the host.
    const size_t calls = host.calls.size();
    EXPECT_FALSE(tray.Modify(icon, QStringLiteral("tip")));
    EXPECT_FALSE(tray.ReAdd(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    EXPECT_TRUE(tray.Delete()); // never added: nothing to take out
    window.show();
    // Hiding is refused and the window stays visible, as there is no icon to bring it back with.
    EXPECT_FALSE(tray.ShowWindowAnimated(true, false));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(host.calls.size(), calls);
    EXPECT_TRUE(flights.empty());
}

TEST_F(TrayIconTest, DeleteClearsTheIconOnlyWhenTheAreaAgrees)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    host.refuseDelete = true;
    EXPECT_FALSE(tray.Delete());
    // A refusal keeps the state, so that a later Delete asks the host again instead of taking the
    // icon for gone.
    EXPECT_TRUE(tray.IsInTray());
    host.refuseDelete = false;
    EXPECT_TRUE(tray.Delete());
    EXPECT_FALSE(tray.IsInTray());
    EXPECT_EQ(host.calls.back().operation, Operation::Delete);
    EXPECT_EQ(Last().id, 1u);
    EXPECT_EQ(Last().window, &window);
    EXPECT_FALSE(host.shown);
    // Once out, Add works again.
    EXPECT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
}

TEST_F(TrayIconTest, RefusedModifyIsReported)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    host.refuseModify = true;
    EXPECT_FALSE(tray.Modify(icon, QStringLiteral("new")));
    // A failed change says nothing about the icon's presence, so it still counts as added.
    EXPECT_TRUE(tray.IsInTray());
}

TEST_F(TrayIconTest, ReAddPutsTheIconBackAfterAPanelRestartAndIsTrueWhateverTheAnswer)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("one")));
    // The host loses the icon here while the tray object still counts it as present. Modify
    // therefore fails, and a plain Add would be refused as a repeat; ReAdd is the way past that
    // check.
    host.Restart();
    EXPECT_FALSE(tray.Modify(icon, QStringLiteral("two")));
    EXPECT_TRUE(tray.ReAdd(WM_TRAY_NOTIFY, icon, QStringLiteral("two")));
    EXPECT_EQ(host.calls.back().operation, Operation::Add);
    // The host knows nothing of the icon any more, so ReAdd must send all three parts again.
    EXPECT_EQ(Last().flags, 7u);
    EXPECT_TRUE(host.shown);
    EXPECT_EQ(host.current.tip, QStringLiteral("two"));

    host.refuseAdd = true;
    host.Restart();
    // The host refuses this time, yet the icon keeps counting as in the tray, so a later ReAdd can
    // try again.
    EXPECT_TRUE(tray.ReAdd(WM_TRAY_NOTIFY, icon, QStringLiteral("three")));
    EXPECT_TRUE(tray.IsInTray());
}

TEST_F(TrayIconTest, OnNotifyRaisesTheFourActionsAndIgnoresTheRest)
{
    struct SCase
    {
        unsigned id, message;
        const char* raised; // nullptr: nothing
    };
    // Single clicks count on release, so the button-down messages raise nothing. The last two
    // cases carry a valid click under an id other than the icon's own 1.
    const SCase cases[] = {
        {1, mouse::LeftButtonUp, "left"},    {1, mouse::LeftButtonDoubleClick, "left double"},
        {1, mouse::RightButtonUp, "right"},  {1, mouse::RightButtonDoubleClick, "right double"},
        {1, mouse::LeftButtonDown, nullptr}, {1, mouse::RightButtonDown, nullptr},
        {1, mouse::Move, nullptr},           {1, mouse::MiddleButtonDown, nullptr},
        {1, mouse::MiddleButtonUp, nullptr}, {1, mouse::MiddleButtonDoubleClick, nullptr},
        {2, mouse::LeftButtonUp, nullptr},   {0, mouse::RightButtonUp, nullptr},
    };
    for (const SCase& c : cases) {
        events.calls.clear();
        tray.OnNotify(c.id, c.message);
        if (c.raised) {
            EXPECT_EQ(events.calls, std::vector<std::string>{c.raised}) << c.message;
        } else {
            EXPECT_TRUE(events.calls.empty()) << c.id << " " << c.message;
        }
    }
}

// The host queues the click on the window's thread, straight to the icon's OnNotify: it is
// handled after whatever the window is doing now, and the window sees no message.
TEST_F(TrayIconTest, AClickIsQueuedToTheIconOnTheWindowsThread)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    ASSERT_TRUE(host.Click(mouse::RightButtonUp));
    EXPECT_TRUE(events.calls.empty());
    // Delivers only what was posted to this window. That the click arrives here shows that it was
    // queued with the window as its receiver, although the handler is the icon's.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(events.calls, std::vector<std::string>{"right"});
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(TrayIconTest, HideAndShowFlyBetweenTheWindowAndTheNotificationArea)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    window.show();
    // Read while the window is visible; the flight back must end at this same rectangle after the
    // window has been hidden.
    const QRect windowRect = window.frameGeometry();

    EXPECT_TRUE(tray.ShowWindowAnimated(true, false));
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0], std::make_pair(windowRect, host.notifyArea));

    EXPECT_TRUE(tray.ShowWindowAnimated(true, true));
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(flights.size(), 2u);
    // The way back is the same flight with its ends exchanged.
    EXPECT_EQ(flights[1].first, host.notifyArea);
    EXPECT_EQ(flights[1].second, windowRect);
}

TEST_F(TrayIconTest, WithoutAnimationNothingFlies)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    window.show();
    EXPECT_TRUE(tray.ShowWindowAnimated(false, false));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.ShowWindowAnimated(false, true));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(flights.empty());
}

TEST_F(TrayIconTest, WindowMinimisedBeforeItWasHiddenComesBackOnTheScreen)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    // Hidden in this state, a window that was merely shown again would return minimised, and a
    // click on the icon would seem to do nothing.
    window.showMinimized();
    EXPECT_TRUE(tray.ShowWindowAnimated(true, false));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.ShowWindowAnimated(true, true));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(TrayIconTest, ShowOfAVisibleWindowOnlyBringsItForward)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    window.show();
    // Drops the event of the first show, so the list stays empty only if the window is neither
    // hidden nor shown again.
    window.shows.clear();
    EXPECT_TRUE(tray.ShowWindowAnimated(true, true));
    EXPECT_TRUE(flights.empty());
    EXPECT_TRUE(window.shows.empty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayIconTest, UnknownNotificationAreaStillHidesAndShowsTheWindow)
{
    ASSERT_TRUE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
    // A null rectangle gives the flight no end point. The animation is left out, but the window
    // must still change and the calls still report success.
    host.notifyArea = QRect();
    window.show();
    EXPECT_TRUE(tray.ShowWindowAnimated(true, false));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.ShowWindowAnimated(true, true));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(flights.empty());
}

TEST_F(TrayIconTest, TaskbarButtonSwitchesTheToolTypeAndKeepsTheHints)
{
    window.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    tray.SetWindow(&window);
    window.show();
    window.shows.clear();

    EXPECT_TRUE(tray.SetTaskbarButton(false));
    // Compared by windowType and not by testing a flag, because Qt::Tool contains the bits of
    // Qt::Dialog and a bit test could not tell them apart.
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window.isVisible());
    // Hidden while the type changes, shown again afterwards.
    ASSERT_FALSE(window.shows.empty());
    // Qt hides a window when its flags change, so it has to be shown again explicitly. Only the
    // first and last events are checked, which leaves room for others between them.
    EXPECT_EQ(window.shows.front(), "hide");
    EXPECT_EQ(window.shows.back(), "show");

    EXPECT_TRUE(tray.SetTaskbarButton(true));
    EXPECT_EQ(window.windowType(), Qt::Dialog);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayIconTest, TaskbarButtonOfAHiddenWindowLeavesItHidden)
{
    // The type changes in both directions without a show, so a window resting in the tray does not
    // pop up because of a setting.
    EXPECT_TRUE(tray.SetTaskbarButton(false));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(tray.SetTaskbarButton(true));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowType(), Qt::Dialog);
}

TEST_F(TrayIconTest, WithoutAWindowNothingIsShownOrSwitched)
{
    // Shares the fixture's host but never gets a window, so both calls must fail without touching
    // one.
    CTrayIcon lone(host);
    EXPECT_FALSE(lone.SetTaskbarButton(false));
    EXPECT_FALSE(lone.ShowWindowAnimated(false, true));
}

TEST_F(TrayIconTest, TaskbarPresenceAndNotificationAreaComeFromTheHost)
{
    QRect area;
    EXPECT_TRUE(tray.TaskbarPresent());
    EXPECT_TRUE(tray.GetNotifyAreaRect(area));
    EXPECT_EQ(area, host.notifyArea);
    // Without a notification area the rectangle query fails as well, and Add is refused even
    // though its arguments are complete.
    host.available = false;
    EXPECT_FALSE(tray.TaskbarPresent());
    EXPECT_FALSE(tray.GetNotifyAreaRect(area));
    EXPECT_FALSE(tray.Add(WM_TRAY_NOTIFY, icon, QStringLiteral("tip")));
}

TEST_F(TrayIconTest, PopupMenuTracksTheMenuAndItsChoiceTriggers)
{
    QMenu menu;
    QAction* show = menu.addAction(QStringLiteral("S&how..."));
    menu.addAction(QStringLiteral("E&xit"));
    int triggered = 0;
    QObject::connect(show, &QAction::triggered, [&] { ++triggered; });
    // PopupMenu returns only when the menu has closed, so the keys must come from a timer started
    // before the call and fired by the menu's own event loop.
    QTimer::singleShot(20, &menu, [&] {
        EXPECT_TRUE(menu.isVisible());
        menu.setActiveAction(show);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_TRUE(tray.PopupMenu(&menu));
    EXPECT_EQ(triggered, 1);

    // Dismissed without a choice is still a tracked menu.
    QTimer::singleShot(20, &menu, [&] { QTest::keyClick(&menu, Qt::Key_Escape); });
    EXPECT_TRUE(tray.PopupMenu(&menu));
    // Escape closed the menu without triggering the action, so the count stays where the first
    // round left it.
    EXPECT_EQ(triggered, 1);
    EXPECT_FALSE(tray.PopupMenu(nullptr));
}

TEST(TrayMenuDialogTest, MenuGoesAboveAndLeftOfTheMouse)
{
    // The menu's lower right corner meets the mouse: 500 - 120 = 380 and 400 - 200 = 200.
    EXPECT_EQ(CTrayMenuDialog::MenuPosition(QPoint(500, 400), QSize(120, 200)), QPoint(380, 200));
    CTrayMenuDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Corvalink: Hidden Dialog"));
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_DontShowOnScreen));
    // Returns at once with the failure result; a dialog that waited for a menu to close would
    // block the test here.
    EXPECT_EQ(dialog.exec(), dialogs::ResultFailed); // no menu to track
}

TEST(SystemTrayHostTest, ActivationsBecomeMouseMessages)
{
    EXPECT_EQ(CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::Trigger), mouse::LeftButtonUp);
    EXPECT_EQ(CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::DoubleClick),
              mouse::LeftButtonDoubleClick);
    EXPECT_EQ(CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::Context), mouse::RightButtonUp);
    EXPECT_EQ(CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::MiddleClick),
              mouse::MiddleButtonUp);
    // Zero stands for an activation that matches no mouse message.
    EXPECT_EQ(CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::Unknown), 0u);
}

TEST(SystemTrayHostTest, WithoutANotificationAreaNothingIsAdded)
{
    CSystemTrayHost host;
    // Uses the real desktop, so the refusals below can be checked only where there is no
    // notification area.
    if (host.IsAvailable()) {
        GTEST_SKIP() << "this desktop has a notification area";
    }
    QDialog window;
    STrayRecord record;
    // The record is filled in completely, so that a refusal can be put down to the missing area.
    record.window = &window;
    record.id = 1;
    record.flags = STrayRecord::FlagIcon;
    record.icon = CArtwork::Icon(artwork::IDI_ACTIVE);
    EXPECT_FALSE(host.Add(record));
    EXPECT_FALSE(host.Modify(record));
    EXPECT_FALSE(host.Delete(record));
    QRect area;
    EXPECT_FALSE(host.GetNotifyAreaRect(area));
}

TEST(CaptionAnimationTest, CaptionMovesFromOneRectangleToTheOther)
{
    const QRect from(100, 100, 400, 300);
    const QRect to(1800, 1050, 100, 10);
    // The source is 300 high, but a caption is at most 20. The target below is only 10 high and
    // keeps its own height.
    EXPECT_EQ(CCaptionAnimation::CaptionAt(from, to, 0), QRect(100, 100, 400, 20));
    EXPECT_EQ(CCaptionAnimation::CaptionAt(from, to, 1), QRect(1800, 1050, 100, 10));
    // Halfway, x is (100 + 1800) / 2 = 950, y is (100 + 1050) / 2 = 575 and the width is (400 +
    // 100) / 2 = 250. The height would be 155 and is capped at 20, so the cap comes after the
    // interpolation.
    EXPECT_EQ(CCaptionAnimation::CaptionAt(from, to, 0.5), QRect(950, 575, 250, 20));
    // Progress beyond 1 is held at 1, so a late tick cannot carry the caption past its target.
    EXPECT_EQ(CCaptionAnimation::CaptionAt(from, to, 7), CCaptionAnimation::CaptionAt(from, to, 1));
}

TEST(CaptionAnimationTest, FlightTakesItsTimeAndLeavesNothingBehind)
{
    // The flight may use a window of its own; an equal count afterwards shows that it was
    // destroyed and not just hidden.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    QElapsedTimer clock;
    clock.start();
    CCaptionAnimation::Fly(QRect(0, 0, 300, 200), QRect(600, 500, 40, 20), 40);
    // Slightly under the 40 ms asked for, to allow for timer rounding. The generous upper bound
    // only catches a flight that hangs.
    EXPECT_GE(clock.elapsed(), 35);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    clock.restart();
    CCaptionAnimation::Fly(QRect(0, 0, 300, 200), QRect(), 40); // nowhere to fly to
    // Less than the duration asked for, which proves that the flight was skipped rather than run
    // to an empty rectangle.
    EXPECT_LT(clock.elapsed(), 30);
}

TEST(WindowStackTest, ForemostOwnedWindowFollowsTheModalChain)
{
    QDialog main;
    main.show();
    EXPECT_EQ(ForemostOwnedWindow(&main), &main);
    EXPECT_EQ(WindowInFrontOwnedBy(&main), nullptr);

    QDialog settings(&main);
    // open() shows the dialog as modal and returns, where exec() would block the test.
    settings.open();
    QDialog message(&settings);
    message.open();
    QDialog hiddenOwned(&main); // not visible: not in front of anything
    // One function goes a single step to the directly owned visible window; the other follows such
    // steps to the end, from main over settings to message.
    EXPECT_EQ(WindowInFrontOwnedBy(&main), &settings);
    EXPECT_EQ(WindowInFrontOwnedBy(&settings), &message);
    EXPECT_EQ(ForemostOwnedWindow(&main), &message);
    EXPECT_EQ(ForemostOwnedWindow(&settings), &message);

    message.close();
    // Closed windows drop out of the chain, so the answer moves back one owner at a time.
    EXPECT_EQ(ForemostOwnedWindow(&main), &settings);
    settings.close();
    EXPECT_EQ(ForemostOwnedWindow(&main), &main);
    EXPECT_EQ(ForemostOwnedWindow(nullptr), nullptr);
    EXPECT_FALSE(BringToForeground(nullptr));
    EXPECT_TRUE(BringToForeground(&main));
}

TEST(WindowMessageTest, PostedMessageArrivesWithItsTwoParameters)
{
    CWindow window;
    // The negative value checks that the second parameter keeps its sign on the way.
    EXPECT_TRUE(CWindowMessageEvent::Post(&window, WM_SESSION_EVENT, 2, -7));
    EXPECT_TRUE(CWindowMessageEvent::Post(&window, WM_FIRST_RUN_SETTINGS));
    EXPECT_TRUE(window.messages.empty()); // queued, not sent
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.messages.size(), 2u);
    // The numbers are written out, so a changed message constant fails here.
    EXPECT_EQ(window.messages[0], std::make_tuple(0x8001u, std::uintptr_t{2}, std::intptr_t{-7}));
    EXPECT_EQ(window.messages[1], std::make_tuple(0x8002u, std::uintptr_t{0}, std::intptr_t{0}));
    EXPECT_FALSE(CWindowMessageEvent::Post(nullptr, WM_TRAY_NOTIFY));
    // The type must be the same at each call, or the comparison in CWindow::event would miss
    // posted messages.
    EXPECT_EQ(CWindowMessageEvent::EventType(), CWindowMessageEvent::EventType());
}

} // namespace
