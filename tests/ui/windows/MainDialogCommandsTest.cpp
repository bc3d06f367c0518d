// The main window's commands, accelerators and end.
#include "tests/ui/windows/MainDialogFixture.h"

namespace main_dialog_test {

// ---- Commands and the end

TEST_F(MainDialogTest, SessionCommandsWithoutASessionDoNothing)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        // Waits until the window's first session has failed at its dead port, then clears the
        // message box this produced. The empty list checked below therefore speaks for the
        // commands alone.
        StartIdle(w);
        // OnCommand is called directly and not through a menu item, so graying does not keep these
        // commands from being run.
        for (int command : {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY, ID_TOOL_RESTART_ROUTER,
                            ID_TOOL_UPDATE_NOW})
            w.OnCommand(command);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(w.IsDisconnectPending());
        EXPECT_FALSE(w.HasEnded());
        // Ends the modal run. Without it Run() would go on until its watchdog reports a failure
        // after 30 s.
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, AboutGraysAboutAndSettingsWhileItIsOpen)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        bool seen = false;
        // Must be set up before the command, because OnCommand returns only after About has
        // closed. The poll finds the dialog from within its event loop; `seen` catches the case
        // where it never opens.
        WhenModal<CAboutDialog>([&](CAboutDialog& about) {
            seen = true;
            EXPECT_FALSE(about.IsSplash());
            EXPECT_EQ(about.parentWidget(), &w);
            // Connect stays enabled; just About and Settings turn gray, and they come back once
            // the dialog is closed.
            ExpectCommands(true, false, false);
            about.close();
        });
        w.OnCommand(ID_HELP_ABOUT);
        EXPECT_TRUE(seen);
        ExpectCommands(true, false, true);
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, ClosingClosesTheWindowsItOwnsFirst)
{
    WriteSettings({});
    MakeWindow();
    // A QPointer clears itself when its object is destroyed, so it can be read after the run, when
    // the dialog may be gone.
    QPointer<CAboutDialog> about;
    const int result = Run([&](CMainDialog& w) {
        StartIdle(w);
        WhenModal<CAboutDialog>([&](CAboutDialog& dialog) {
            about = &dialog;
            // The close box of the main window while About is open.
            w.close();
        });
        // About's event loop runs nested inside this call, so it has to end before the main
        // window's own run can return.
        w.OnCommand(ID_HELP_ABOUT);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, EscapeAndTheCloseBoxCloseLikeExit)
{
    WriteSettings({});
    // Round 0 ends the window with Escape, round 1 with the close box; both must give the same
    // result.
    for (int way = 0; way < 2; ++way) {
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        const int result = Run([&](CMainDialog& w) {
            StartIdle(w);
            // Enter does nothing.
            QTest::keyClick(&w, Qt::Key_Return);
            EXPECT_FALSE(w.HasEnded());
            if (way == 0)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.close();
        });
        EXPECT_EQ(result, 2) << way;
        EXPECT_TRUE(window->HasEnded());
        // The window was built on *settings, so it goes before the next round replaces that
        // object.
        window.reset();
    }
}

TEST_F(MainDialogTest, AcceleratorsRunTheirCommandsUnlessTheItemIsGrayed)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        w.activateWindow();
        // A shortcut acts only in the active window. A failure here leaves the script alone, and
        // the watchdog then ends the run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard.opens, 1);
        // rfind() with position 0 can match only at the start, so this tests the beginning of the
        // text and leaves the readings after it open.
        EXPECT_EQ(clipboard.text.rfind("Corvalink\r\n=========\r\n\r\nSystem Information:", 0), 0u);
        // Disconnect is grayed without a session.
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
        EXPECT_FALSE(w.IsDisconnectPending());
        QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(w.HasEnded());
    });
}

// Between a disconnect and the thread's last event, Connect is still grayed: its accelerator
// must not start a second session beside the one that is ending.
TEST_F(MainDialogTest, AnAcceleratorWhileADisconnectIsPendingRunsNothingGrayed)
{
    MakeWindowAtSilentRouter();
    int threadsStarted = 0;
    // Installed before the run so that it also counts the session the window starts by itself;
    // that is why 1 is expected below before the second connect, and 2 after it.
    window->SetThreadSetup([&](CRouterThread&) { ++threadsStarted; });
    Run([&](CMainDialog& w) {
        // Waits until the thread has reached the router, so the disconnect meets a session that is
        // under way and held in its connect command.
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(w.IsDisconnectPending());

        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        EXPECT_FALSE(w.HasSessionThread());
        EXPECT_TRUE(w.IsDisconnectPending());
        EXPECT_EQ(threadsStarted, 1);
        // While the disconnect is pending, Connect is gray but the session commands are still
        // enabled.
        ExpectCommands(false, true, true);

        // Once the ending thread is gone, the same accelerator connects.
        routerPause.Release();
        ASSERT_TRUE(WaitFor([&] { return !w.IsDisconnectPending(); }));
        // Held again before connecting: after Release() each wait ends at once, and the new
        // session could fail before the checks below see its thread.
        routerPause.Hold();
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(w.HasSessionThread());
        EXPECT_EQ(threadsStarted, 2);
        w.OnCommand(ID_FILE_EXIT);
        // Lets the second thread out of its held wait so that it can end.
        routerPause.Release();
    });
    // StartIdle was not used here, so nothing cleared the list: it covers the whole run, and
    // neither session showed an error.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, ThePollTimerIsStartedAndStoppedFromAnotherThread)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        bool started = false;
        std::thread session([&] {
            started = w.Session().Start(250);
            // A running timer keeps its period.
            w.Session().Start(500);
        });
        // The window's thread is blocked here, so Start() must return without waiting for it. The
        // join also makes `started` readable without a lock. The timer itself starts later from
        // the event loop, hence the wait below.
        session.join();
        EXPECT_TRUE(started);
        ASSERT_TRUE(WaitFor([&] { return w.IsPollTimerRunning(); }));
        QCoreApplication::processEvents();
        // Checked after the queued events are handled, so the second Start(500) has had its chance
        // to change the period.
        EXPECT_EQ(w.PollInterval(), 250);
        // Ticks without a session post nothing and show nothing.
        QTest::qWait(300);
        // The 300 ms wait is longer than the 250 ms period, so a tick has fallen due by now.
        EXPECT_TRUE(boxes.shown.empty());
        bool stopped = false;
        std::thread([&] { stopped = w.Session().Stop(); }).join();
        EXPECT_TRUE(stopped);
        ASSERT_TRUE(WaitFor([&] { return !w.IsPollTimerRunning(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, TheWindowFollowsTheTableOfItsControls)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        for (int id : kValueLabels) {
            QLabel* label = w.ValueLabel(id);
            ASSERT_NE(label, nullptr) << id;
            // QLabel guesses the format by default, and a value that looks like markup would be
            // shown as rich text.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << id;
        }
        // The menu bar lies above the controls, which keep their places below it.
        const QRect systemGroup =
            w.findChild<QWidget*>(QStringLiteral("control%1").arg(IDC_SYSTEM_GROUP))->geometry();
        // bottom() is the last row inside the bar: a bar 22 high at 0 gives 21, and a group right
        // below it starts at 22.
        EXPECT_GE(systemGroup.top(), w.MenuBar()->geometry().bottom());
        const QStringList titles = [&] {
            QStringList list;
            for (const QMenu* popup : w.MenuPopups())
                list << popup->title();
            return list;
        }();
        EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Tool", "&Help"}));
        EXPECT_EQ(w.TrayPopup()->actions().size(), 16); // items and separators, with Graph...
        w.OnCommand(ID_FILE_EXIT);
    });
}

} // namespace main_dialog_test
