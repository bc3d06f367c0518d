// The main window in the tray: icon and tip, minimise and restore, the setting.
#include "tests/ui/windows/MainDialogFixture.h"

namespace main_dialog_test {

// ---- Tray

TEST_F(MainDialogTest, TheTrayIconAndTipFollowTheDataTexts)
{
    // Default settings have the tray icon turned on. The tests that need it off write that into
    // the file or change it in the settings window.
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        // Put in at the start with the idle picture and the name alone; no taskbar button.
        ASSERT_TRUE(host.shown);
        EXPECT_EQ(host.current.tip, QStringLiteral("Corvalink"));
        // QIcon has no comparison operator. Copies of one icon share their cache key, so equal
        // keys mean the same picture.
        EXPECT_EQ(host.current.icon.cacheKey(), w.IdleIcon().cacheKey());
        EXPECT_EQ(host.current.callbackMessage, WM_TRAY_NOTIFY);
        // A tool window gets no button in the taskbar, which leaves the tray icon as the window's
        // place while it is hidden.
        EXPECT_EQ(w.windowType(), Qt::Tool);
        StartIdle(w);

        const CRouterInfo info = Readings();
        Deliver(w, [&] { w.Session().OnReadings(info); });
        const CFakeTrayHost::SCall* modify = LastCall(CFakeTrayHost::EOperation::Modify);
        ASSERT_NE(modify, nullptr);
        // The name, an empty line and the two totals, separated by carriage return and line feed.
        // The totals are formatted by the readings themselves, so the tip agrees with them to the
        // character.
        EXPECT_EQ(modify->record.tip,
                  QString::fromStdString("Corvalink\r\n\r\nReceived: " + info.FormatBytesDown() +
                                         "\r\nSent: " + info.FormatBytesUp()));
        EXPECT_EQ(host.current.icon.cacheKey(), w.ActiveIcon().cacheKey());

        Deliver(w, [&] { w.Session().OnSessionCleared(); });
        EXPECT_EQ(host.current.tip, QStringLiteral("Corvalink"));
        EXPECT_EQ(host.current.icon.cacheKey(), w.IdleIcon().cacheKey());
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // Checked after the window object is gone, because an icon left behind would have no window to
    // send its clicks to.
    window.reset();
    EXPECT_FALSE(host.shown);
}

TEST_F(MainDialogTest, AnIconTheTaskbarForgotIsPutBackWithoutAMessage)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // Together these two lines play a panel that has lost the icon: it is not shown and a
        // change to it is refused. The window has to answer the refusal with a new Add, and the
        // user should see no message box.
        host.refuseModify = true;
        host.shown = false; // the panel restarted
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        EXPECT_TRUE(host.shown);
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.back().operation, CFakeTrayHost::EOperation::Add);
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

// Each refresh of the tray hands over only the picture or the tip that changed; one that changes
// nothing still asks, so that a taskbar that forgot the icon is noticed.
TEST_F(MainDialogTest, TheTrayIsGivenOnlyThePictureOrTipThatChanged)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // Masks out the other flags, so that comparisons concern the picture and the tip alone.
        constexpr unsigned kIconAndTip = STrayRecord::FlagIcon | STrayRecord::FlagTip;
        // Runs one refresh and returns which of the two were handed over. It expects exactly one
        // call to the host, and gives all bits set when there was no Modify, a value that matches
        // none of the expectations, not even 0.
        auto refresh = [&](const std::function<void()>& post) {
            host.calls.clear();
            Deliver(w, post);
            EXPECT_EQ(host.calls.size(), 1U);
            const CFakeTrayHost::SCall* modify = LastCall(CFakeTrayHost::EOperation::Modify);
            return modify ? modify->record.flags & kIconAndTip : ~0U;
        };
        const CRouterInfo first = Readings();
        // Both change: the idle picture becomes the active one and the bare name gains its totals.
        EXPECT_EQ(refresh([&] { w.Session().OnReadings(first); }), kIconAndTip);
        EXPECT_EQ(host.current.icon.cacheKey(), w.ActiveIcon().cacheKey());
        const QString firstTip = host.current.tip;

        // The same readings again give the value 0 and not all bits set, so the host was asked
        // with nothing to change.
        EXPECT_EQ(refresh([&] { w.Session().OnReadings(first); }), 0U);
        EXPECT_EQ(host.current.tip, firstTip);

        const CRouterInfo more = Readings(2 * 1048576);
        // The totals differ, so the tip is new, but the session is still active and the picture
        // stays.
        EXPECT_EQ(refresh([&] { w.Session().OnReadings(more); }), STrayRecord::FlagTip);
        EXPECT_EQ(host.current.tip,
                  QString::fromStdString("Corvalink\r\n\r\nReceived: " + more.FormatBytesDown() +
                                         "\r\nSent: " + more.FormatBytesUp()));
        EXPECT_EQ(host.current.icon.cacheKey(), w.ActiveIcon().cacheKey());

        EXPECT_EQ(refresh([&] { w.Session().OnSessionCleared(); }), kIconAndTip);
        EXPECT_EQ(host.current.icon.cacheKey(), w.IdleIcon().cacheKey());
        EXPECT_EQ(refresh([&] { w.Session().OnSessionCleared(); }), 0U);

        // A taskbar that forgot the icon gets all of it again, and then only changes.
        host.shown = false;
        host.calls.clear();
        Deliver(w, [&] { w.Session().OnReadings(first); });
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.back().operation, CFakeTrayHost::EOperation::Add);
        // Add has to carry both parts although neither has changed since the last refresh, because
        // the new icon starts out with nothing.
        EXPECT_EQ(host.calls.back().record.flags & kIconAndTip, kIconAndTip);
        EXPECT_EQ(host.current.tip, firstTip);
        // What the Add handed over counts as known to the taskbar, so the same readings change
        // nothing again.
        EXPECT_EQ(refresh([&] { w.Session().OnReadings(first); }), 0U);
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, MinimiseHidesIntoTheTrayAndTheIconBringsTheWindowBack)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        ASSERT_TRUE(w.isVisible());
        w.showMinimized();
        // The window is hidden some time after showMinimized returns, so the test runs the event
        // loop until then.
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        // Each flight is a pair of where it starts and where it ends. Hiding ends at the
        // notification area and coming back starts there.
        ASSERT_EQ(flights.size(), 1u);
        EXPECT_EQ(flights.back().second, host.notifyArea);

        ASSERT_TRUE(host.Click(mouse::LeftButtonUp));
        ASSERT_TRUE(WaitFor([&] { return w.isVisible(); }));
        // The window was minimised on its way into the tray, so showing it must also end that
        // state.
        EXPECT_FALSE(w.isMinimized());
        ASSERT_EQ(flights.size(), 2u);
        EXPECT_EQ(flights.back().first, host.notifyArea);

        // The tray menu's Show... does the same.
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        w.OnCommand(ID_TRAY_SHOW);
        EXPECT_TRUE(w.isVisible());
        // A press alone, or the middle button, does nothing.
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        host.Click(mouse::LeftButtonDown);
        host.Click(mouse::MiddleButtonUp);
        // Gives a click that was wrongly acted upon time to bring the window back before the
        // check.
        QTest::qWait(20);
        EXPECT_FALSE(w.isVisible());
        host.Click(mouse::LeftButtonDoubleClick);
        EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, WithTheTrayIconOffMinimiseAndRestoreAreOrdinary)
{
    SFileSettings file;
    file.showSystemTrayIcon = 0;
    WriteSettings(file);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // Without the icon the window keeps its taskbar button, since it would otherwise have
        // nowhere to be restored from.
        EXPECT_NE(w.windowType(), Qt::Tool);
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return w.isMinimized(); }));
        // Qt counts a minimised window as visible, which tells this case from hiding into the
        // tray.
        EXPECT_TRUE(w.isVisible());
        w.showNormal();
        ASSERT_TRUE(WaitFor([&] { return !w.isMinimized(); }));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(flights.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // With the icon off the host is not called at all, neither for adding nor for taking out.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MainDialogTest, TheSettingsWindowTurnsTheTrayIconOffAndOn)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // Off comes first because the window starts with the icon on, so both passes really change
        // the setting.
        for (bool on : {false, true}) {
            // The answer to the dialog is prepared before the command, because the command does
            // not return until the settings window has closed.
            WhenModal<CSettingsDialog>([on](CSettingsDialog& dialog) {
                dialog.Controls().Get<QCheckBox>(IDC_SHOW_TRAY_ICON)->setChecked(on);
                QTest::mouseClick(dialog.Controls().Control(IDC_OK), Qt::LeftButton);
            });
            w.OnCommand(ID_TOOL_SETTINGS);
            EXPECT_EQ(host.shown, on);
            // The icon and the taskbar button swap places: when one goes the other has to come,
            // and the window stays on the screen throughout.
            EXPECT_EQ(w.windowType() == Qt::Tool, on);
            EXPECT_TRUE(w.isVisible());
            ExpectCommands(true, false, true);
        }
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

// The tray menu's Settings... while the window is hidden in the tray: with the icon turned off
// the window has nowhere else to come back from, so it comes back on the screen.
TEST_F(MainDialogTest, TurningTheTrayIconOffWhileHiddenInTheTrayShowsTheWindow)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        WhenModal<CSettingsDialog>([](CSettingsDialog& dialog) {
            dialog.Controls().Get<QCheckBox>(IDC_SHOW_TRAY_ICON)->setChecked(false);
            QTest::mouseClick(dialog.Controls().Control(IDC_OK), Qt::LeftButton);
        });
        w.OnCommand(ID_TOOL_SETTINGS);
        EXPECT_FALSE(host.shown);
        // With the icon gone the window needs its taskbar button again.
        EXPECT_NE(w.windowType(), Qt::Tool);
        EXPECT_TRUE(w.isVisible());
        // Minimising was what hid it, so making it visible is not enough: a minimised window would
        // still not be on the screen.
        EXPECT_FALSE(w.isMinimized());
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, ANewSpeedUnitClearsTheEightSpeedsAtOnce)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        const CRouterInfo later = LaterReadings();
        Deliver(w, [&] { w.Session().OnReadings(later); });
        // The tip holds totals and no speeds, so a new speed unit must leave it as it is.
        const std::string tipBefore = host.current.tip.toStdString();
        WhenModal<CSettingsDialog>([](CSettingsDialog& dialog) {
            dialog.Controls().Get<QCheckBox>(IDC_SHOW_KILOBITS)->setChecked(true);
            QTest::mouseClick(dialog.Controls().Control(IDC_OK), Qt::LeftButton);
        });
        w.OnCommand(ID_TOOL_SETTINGS);
        std::vector<QString> expected = Expected(later, 0);
        // Labels 10 to 17 hold the eight speeds. They show the placeholder until new readings
        // arrive, so no figure in the old unit stands under the new one, while the other labels
        // keep their texts.
        for (int i = 10; i < 18; ++i)
            expected[static_cast<std::size_t>(i)] = QString::fromStdString(kPlaceholder);
        EXPECT_EQ(LabelTexts(), expected);
        EXPECT_EQ(w.GetDisplayTexts().currentUpText, kPlaceholder);
        EXPECT_EQ(host.current.tip.toStdString(), tipBefore);
        // The next readings come in kilobits.
        Deliver(w, [&] { w.Session().OnReadings(later); });
        // The same readings now give other texts, since the unit is applied when readings are
        // turned into texts.
        EXPECT_EQ(LabelTexts(), Expected(later, 1));
        w.OnCommand(ID_FILE_EXIT);
    });
}

} // namespace main_dialog_test
