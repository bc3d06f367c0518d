// The main window and its session: the states of the menus, a live session against the
// simulator, and each event the session thread sends.
#include "tests/support/HostileEntry.h"
#include "tests/support/HostileRouter.h"
#include "tests/ui/windows/MainDialogFixture.h"
#include "ui/windows/ValuePanel.h"

#include <chrono>
#include <filesystem>

namespace main_dialog_test {

// ---- The session's states

TEST_F(MainDialogTest, TheMenusFollowTheSession)
{
    // The router here takes the connection but lets the session go no further until routerPause is
    // released. Each state between two steps therefore holds still long enough to be checked.
    MakeWindowAtSilentRouter();
    // Run executes the body while the window runs and returns the window's result once it has
    // ended. An ASSERT in the body leaves only this lambda, not the test, so the checks after Run
    // are still made.
    Run([&](CMainDialog& w) {
        // Connected while the thread connects.
        ASSERT_TRUE(w.HasSessionThread());
        // The first flag is false and the second true as long as a session thread runs or is still
        // stopping. Both flip once it has ended. The third is true in every check of this file.
        ExpectCommands(false, true, true);
        // Connect while a session runs does nothing.
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        // A second thread started by mistake would need a moment to reach the router. The event
        // loop therefore runs for 20 ms before the count is checked again.
        w.OnCommand(ID_FILE_CONNECT);
        QTest::qWait(20);
        EXPECT_EQ(silentRouter->Connections(), 1);

        // Disconnect: stopping; the menus change when the thread has ended.
        w.OnCommand(ID_FILE_DISCONNECT);
        // Disconnect gives up the current thread at once, but the window still remembers that it
        // is stopping. Both queries are needed to tell "no session" from "a session on its way
        // out".
        EXPECT_FALSE(w.HasSessionThread());
        EXPECT_TRUE(w.IsDisconnectPending());
        ExpectCommands(false, true, true);
        routerPause.Release();
        ASSERT_TRUE(WaitFor([&] { return !w.IsDisconnectPending(); }));
        ExpectCommands(true, false, true);
        // The user's own disconnect is not reported.
        EXPECT_TRUE(boxes.shown.empty());

        // Connect starts a new session.
        routerPause.Hold();
        // Hold has to come before Connect. Otherwise the second session could run on past its
        // first wait, and the checks of its states would race with it.
        w.OnCommand(ID_FILE_CONNECT);
        EXPECT_TRUE(w.HasSessionThread());
        ExpectCommands(false, true, true);
        // The router counts connections over the whole test, so 2 means one for each session.
        EXPECT_TRUE(WaitFor([&] { return silentRouter->Connections() == 2; }));
        w.OnCommand(ID_FILE_EXIT);
        // Exit with a running session is only a request: the window ends after the thread has. The
        // release below is what lets the thread end and Run return.
        EXPECT_TRUE(w.IsCloseRequested());
        EXPECT_FALSE(w.HasEnded());
        routerPause.Release();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, CloseWaitsForThePendingDisconnectAndASecondCloseDoesNothing)
{
    MakeWindowAtSilentRouter();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(w.HasSessionThread());
        // Connected, so the thread is held in its first wait; a quit ends only what it reaches.
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        // Disconnect goes first, so that Exit finds a thread already told to stop and has to wait
        // for that same thread.
        w.OnCommand(ID_FILE_DISCONNECT);
        ASSERT_TRUE(w.IsDisconnectPending());
        w.OnCommand(ID_FILE_EXIT);
        EXPECT_TRUE(w.IsCloseRequested());
        EXPECT_FALSE(w.HasEnded());
        // Close and Escape repeat the request that Exit has already made. Neither may end the
        // window early while the thread is still held.
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::qWait(20);
        EXPECT_FALSE(w.HasEnded());
        // Whatever its code, the thread's end now ends the window, without a message.
        routerPause.Release();
    });
    // The same result, 2, is expected after every other way of ending the window whose result is
    // checked in this file.
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, TheEndOfTheDesktopSessionWaitsForTheThreadAndSaves)
{
    MakeWindowAtSilentRouter();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(w.HasSessionThread());
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        // Only the settings in memory change here, and the test itself never saves them. The 20
        // read back below can therefore only have been written as the window ended.
        SFileSettings changed;
        changed.timerInterval = 20;
        changed.address = settings->GetAddress();
        settings->Update(changed);
        // EndSession returns without waiting for the thread. The window stays open, with the
        // ending noted, until the release lets the thread finish.
        w.EndSession();
        EXPECT_TRUE(w.IsEndingSession());
        EXPECT_FALSE(w.HasEnded());
        QTest::qWait(20);
        EXPECT_FALSE(w.HasEnded());
        routerPause.Release();
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
    // A second settings object reads the folder again, so the check covers the file on disk and
    // not the values still held in memory.
    CSettings saved(home.Path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetTimerInterval(), 20);
}

// ---- A live session against the router simulator

constexpr const char* kSimModel = "ASUS AAM6000EV";

TEST_F(MainDialogTest, ALiveSessionPollsShowsItsReadingsAndRecordsItsEnd)
{
    CSimulatorProcess sim({"--model", kSimModel, "--user", "admin", "--password", "secret"}, true);
    ASSERT_TRUE(sim.Running());
    SFileSettings file;
    file.model = kSimModel;
    // The port is known only once the simulator runs, so the simulator is started before the
    // settings are written, and the settings are written before the window is made.
    file.address = "127.0.0.1:" + std::to_string(sim.Port());
    file.timerInterval = 1;
    WriteSettings(file);
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }))
            << sim.Log();
        ExpectCommands(false, true, true);
        // The thread started the poll timer with the interval; its ticks bring current speeds.
        EXPECT_TRUE(w.IsPollTimerRunning());
        // The interval in the settings is in seconds and the timer's is in milliseconds, so 1
        // becomes 1000.
        EXPECT_EQ(w.PollInterval(), 1000);
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().currentDownText != kPlaceholder; }))
            << sim.Log();
        EXPECT_EQ(w.ValueLabel(IDC_ADDRESS_VALUE)->text(), QStringLiteral("203.0.113.45"));
        EXPECT_EQ(w.ValueLabel(IDC_RATE_DOWN_VALUE)->text(), QStringLiteral("8128 Kbps"));
        EXPECT_NE(host.current.tip.indexOf(QStringLiteral("Received: ")), -1);

        // Update Now polls at once; Reset Activity starts the minimum and maximum afresh.
        const int polls = static_cast<int>(sim.Log().size());
        w.OnCommand(ID_TOOL_UPDATE_NOW);
        ASSERT_TRUE(WaitFor([&] { return static_cast<int>(sim.Log().size()) > polls; }));
        w.OnCommand(ID_TOOL_RESET_ACTIVITY);
        EXPECT_TRUE(WaitFor([&] { return w.GetDisplayTexts().maximumDownText == kPlaceholder; }));
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
        EXPECT_FALSE(w.HasEnded());
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
    // The fixture owns the window, so it outlives Run and can still be asked whether its timer was
    // stopped.
    EXPECT_FALSE(window->IsPollTimerRunning());
    const std::string history = CTempDir::ReadFile(home.File("History.log"));
    EXPECT_NE(history.find("\r\n\r\nApplication Closed (203.0.113.45): "), std::string::npos)
        << history;
}

TEST_F(MainDialogTest, AReadingOverTheMegabyteLimitRestartsTheRouterInsteadOfShowingIt)
{
    // Far over 100 MB downstream and over an hour online from the start; the router comes back
    // at once after a restart, with its counters and its connection new.
    CSimulatorProcess sim({"--model", kSimModel, "--user", "admin", "--password", "secret",
                           "--bytes-down", "300000000", "--connected-seconds", "7200",
                           "--restart-downtime-ms", "0"},
                          true);
    ASSERT_TRUE(sim.Running());
    SFileSettings file;
    file.model = kSimModel;
    file.address = "127.0.0.1:" + std::to_string(sim.Port());
    file.timerInterval = 1;
    // The two routerRestart fields switch the limits on, and the limits themselves stand in
    // megabyteLimit and hourLimit. 300000000 / 1048576 is about 286.1, over 100, and 7200 seconds
    // are over 1 * 3600, so the first readings break both.
    file.routerRestartMegabyte = 1;
    file.megabyteLimit = 100;
    file.routerRestartHour = 1;
    file.hourLimit = 1;
    WriteSettings(file);
    MakeWindow();
    // The shorter wait is set before Run, because the session thread already exists when the body
    // of Run begins.
    window->SetThreadSetup([](CRouterThread& thread) { thread.SetRestartWait(50); });
    // Everything the data label shows while the test runs.
    std::set<QString> shown;
    // A check at the end would miss a text that was shown only briefly. The timer fires in the
    // event loop that Run keeps going and looks at the label every 2 ms. The set keeps each
    // different text once and is declared first, so it outlives the timer that fills it.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { shown.insert(window->ValueLabel(IDC_DATA_DOWN_VALUE)->text()); });
    sampler.start(2);
    auto logHas = [&sim](const char* text) {
        return WaitFor([&] { return sim.Log().find(text) != std::string::npos; });
    };
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(logHas("command \"restart\"")) << sim.Log();
        // The number in brackets counts connections in the simulator's log: 2 is the one made
        // after the restart.
        ASSERT_TRUE(logHas("[2] connected")) << sim.Log();
        // The new connection's readings are under both limits and are shown.
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        // The restart ended the old connection: its entry says so.
        const std::string history = CTempDir::ReadFile(home.File("History.log"));
        // The history must hold the 286 megabytes of the ended connection, although the label must
        // never show them. The same figure is looked for in both places, with opposite results.
        EXPECT_NE(history.find("Data Transferred:   286."), std::string::npos) << history;
        EXPECT_NE(history.find("\r\n\r\nConnection Closed (203.0.113.45): "), std::string::npos)
            << history;
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // Both limits were over in the first readings: one restart, and they were never shown.
    EXPECT_EQ(Count(sim.Log(), "command \"restart\""), 1) << sim.Log();
    for (const QString& text : shown)
        EXPECT_FALSE(text.startsWith(QStringLiteral("286."))) << text.toStdString();
}

// ---- The end, whatever the router does

struct SHostileEnd
{
    const char* name;
    CHostileRouter::EMode mode;
    bool byExit; // Exit, or the window's close
};

TEST_F(MainDialogTest, ExitAndCloseEndTheWindowWithinTwoSecondsWhateverTheRouterDoes)
{
    // Each way the router misbehaves is paired with each way to end the window, so neither Exit
    // nor close is tried only against the easier router.
    const SHostileEnd cases[] = {
        {"trickles, Exit", CHostileRouter::EMode::Trickles, true},
        {"trickles, close", CHostileRouter::EMode::Trickles, false},
        {"never reads, Exit", CHostileRouter::EMode::NeverReads, true},
        {"never reads, close", CHostileRouter::EMode::NeverReads, false},
    };
    for (const SHostileEnd& c : cases) {
        CSimulatorProcess sim({"--model", kSimModel, "--user", "admin", "--password", "secret"});
        ASSERT_TRUE(sim.Running());
        // Hostile from the poll after the first (whose last command is this).
        CHostileRouter router(sim.Port(), c.mode, "uptime");
        CTempDir folder;
        SFileSettings file;
        file.model = kSimModel;
        file.address = "127.0.0.1:" + std::to_string(router.Port());
        file.timerInterval = 1;
        // Each case has its own folder, so the count of history entries starts at zero. A
        // separate, short-lived settings object writes the file before the window is made.
        settings = std::make_unique<CSettings>(folder.Path());
        {
            CSettings writer(folder.Path());
            writer.Update(file);
            ASSERT_TRUE(writer.Save());
        }
        MakeWindow();
        std::chrono::steady_clock::duration took{};
        Run([&](CMainDialog& w) {
            // The product's own waits: the session sits in a 15-second wait or a blocked send.
            ASSERT_TRUE(WaitFor([&] { return router.Turned() > 0; })) << c.name;
            // Against a router that never reads, the session is stuck only once its send blocks,
            // and that can be observed. Against one that trickles there is no such sign, so the
            // test lets half a second pass.
            if (c.mode == CHostileRouter::EMode::NeverReads) {
                ASSERT_TRUE(WaitFor([&] { return router.ClientSendsBlocked(); })) << c.name;
            } else {
                QTest::qWait(500);
            }
            // The clock starts just before the request, so the measured time includes the handling
            // of the command itself and not only the wait for the thread.
            const auto asked = std::chrono::steady_clock::now();
            if (c.byExit)
                w.OnCommand(ID_FILE_EXIT);
            else
                w.close();
            // The limit is applied twice: this wait gives up after 2000 ms, and the measured time
            // is compared with two seconds after Run.
            ASSERT_TRUE(WaitFor([&] { return w.HasEnded(); }, 2000)) << c.name;
            took = std::chrono::steady_clock::now() - asked;
        });
        EXPECT_LT(took, std::chrono::seconds(2)) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
        const std::string history = CTempDir::ReadFile(folder.File("History.log"));
        // Exactly one entry is expected. A session cut off in the middle of a wait still records
        // its end, and does not do so twice.
        EXPECT_EQ(Count(history, "\r\n\r\nApplication Closed (203.0.113.45): "), 1)
            << c.name << history;
        // The window goes before the folder, the router and the simulator of this case are
        // destroyed at the end of the loop's body, and before the settings are replaced for the
        // next case.
        window.reset();
    }
}

// ---- Session events

TEST_F(MainDialogTest, ReadingsFillEveryLabelInTheChosenUnit)
{
    for (int kilobits : {0, 1}) {
        SFileSettings file;
        file.showKilobitsPerSecond = kilobits;
        WriteSettings(file);
        // A new settings object is made in each round, so that nothing read from the previous
        // round's file stays in memory.
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        Run([&](CMainDialog& w) {
            // StartIdle leaves the window without a session, so the only events are those the test
            // sends. Deliver has to have each one handled before it returns, because the labels
            // are checked right after it.
            StartIdle(w);
            EXPECT_EQ(LabelTexts(), Placeholders());
            const CRouterInfo later = LaterReadings();
            Deliver(w, [&] { w.Session().OnReadings(later); });
            EXPECT_EQ(LabelTexts(), Expected(later, kilobits)) << "kilobits " << kilobits;
            // The durations leave out the seconds from one day upward.
            CRouterInfo days = Readings(1048576, 524288, 90061);
            // 90061 is 86400 + 3600 + 60 + 1, that is one day, one hour, one minute and one
            // second, so there is a second to leave out. The false in the expected texts asks for
            // the form without seconds.
            Deliver(w, [&] { w.Session().OnReadings(days); });
            EXPECT_EQ(w.ValueLabel(IDC_DURATION_VALUE)->text().toStdString(),
                      days.FormatConnectionDuration(false));
            EXPECT_EQ(w.ValueLabel(IDC_STATS_DURATION_VALUE)->text().toStdString(),
                      days.FormatStatsDuration(false));
            EXPECT_TRUE(boxes.shown.empty());
            w.OnCommand(ID_FILE_EXIT);
        });
        window.reset();
    }
}

// A label is set only when its text changes: a mark put on every label stays where the next
// readings give the same text and goes where they give a new one.
// Every value is drawn by the panel of its group box, over the label's place, with the label's
// text; the label itself is not shown.
TEST_F(MainDialogTest, EveryValueIsDrawnByItsGroupsPanelWithItsLabelsText)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // The panels draw only when Qt paints, and Qt paints a window only once it is shown. The
        // drawn text also arrives later than the readings, which is why it is waited for.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        ASSERT_TRUE(WaitFor([&] {
            return w.ValuePanel(IDC_ADDRESS_VALUE) &&
                   w.ValuePanel(IDC_ADDRESS_VALUE)
                           ->DrawnText(*static_cast<CClickableLabel*>(
                               w.ValueLabel(IDC_ADDRESS_VALUE))) == QStringLiteral("10.0.0.1");
        }));
        for (int id : kValueLabels) {
            const CValuePanel* panel = w.ValuePanel(id);
            ASSERT_NE(panel, nullptr) << id;
            auto* label = static_cast<CClickableLabel*>(w.ValueLabel(id));
            EXPECT_FALSE(label->isVisible()) << id;
            EXPECT_TRUE(panel->isVisible()) << id;
            // A widget's geometry is given relative to its parent, so this comparison relies on
            // the panel and the label having the same parent.
            EXPECT_TRUE(panel->geometry().contains(label->geometry())) << id;
            EXPECT_EQ(panel->DrawnText(*label), label->text()) << id;
        }
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, OnlyTheLabelsWhoseTextChangedAreSetAgain)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        const CRouterInfo first = Readings();
        Deliver(w, [&] { w.Session().OnReadings(first); });
        ASSERT_EQ(LabelTexts(), Expected(first, 0));
        const QString mark = QStringLiteral("mark");

        // The mark is written into the labels behind the window's back. It survives only if the
        // window compares a new text with the one it last set. A comparison with the label's
        // present text would find a difference and overwrite the mark.
        MarkLabels(mark);
        Deliver(w, [&] { w.Session().OnReadings(first); });
        EXPECT_EQ(LabelTexts(), std::vector<QString>(std::size(kValueLabels), mark));

        const CRouterInfo later = LaterReadings();
        std::vector<QString> expected = Expected(later, 0);
        const std::vector<QString> before = Expected(first, 0);
        int unchanged = 0;
        // Builds the expected texts label by label: where both readings give the same text the
        // mark must remain, elsewhere the new text must have replaced it.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] == before[i]) {
                expected[i] = mark;
                ++unchanged;
            }
        }
        // At least one text has to stay the same and at least one has to change. Without both, the
        // comparison below would prove only half of the rule.
        ASSERT_GT(unchanged, 0);
        ASSERT_LT(unchanged, static_cast<int>(expected.size()));
        Deliver(w, [&] { w.Session().OnReadings(later); });
        EXPECT_EQ(LabelTexts(), expected);
        // The display texts are the window's own and never contain the mark, whatever the labels
        // hold.
        EXPECT_EQ(w.GetDisplayTexts().dataDownText, later.FormatBytesDown());

        // The placeholders of a cleared session replace every text that differs from them.
        MarkLabels(mark);
        Deliver(w, [&] { w.Session().OnSessionCleared(); });
        EXPECT_EQ(LabelTexts(), Placeholders());
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
}

// The panels draw the readings; a label is given its text only when someone asks for it.
TEST_F(MainDialogTest, AReadingIsDrawnWithoutSettingTheLabelsUntilTheyAreAskedFor)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The label is looked up by its object name and not through ValueLabel, because asking
        // through ValueLabel is exactly what gives the label its text.
        auto* address = w.findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_ADDRESS_VALUE));
        ASSERT_NE(address, nullptr);
        const QString before = address->text();
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        const CValuePanel* panel = w.ValuePanel(IDC_ADDRESS_VALUE);
        ASSERT_TRUE(WaitFor([&] {
            return panel->DrawnText(*static_cast<CClickableLabel*>(address)) ==
                   QStringLiteral("10.0.0.1");
        }));
        // This check has to stand before the next one: the call to ValueLabel there brings the
        // label's text up to date.
        EXPECT_EQ(address->text(), before);
        EXPECT_EQ(w.ValueLabel(IDC_ADDRESS_VALUE)->text(), QStringLiteral("10.0.0.1"));
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, SessionClearedShowsThePlaceholderEverywhere)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.Session().OnReadings(LaterReadings()); });
        // Makes sure the labels really held readings, since otherwise the check after the clearing
        // would pass without anything having been cleared.
        ASSERT_NE(LabelTexts(), Placeholders());
        Deliver(w, [&] { w.Session().OnSessionCleared(); });
        EXPECT_EQ(LabelTexts(), Placeholders());
        const SDisplayTexts texts = w.GetDisplayTexts();
        EXPECT_EQ(texts.uptimeText, kPlaceholder);
        EXPECT_EQ(texts.statsDurationText, kPlaceholder);
        w.OnCommand(ID_FILE_EXIT);
    });
}

struct SExitMessage
{
    int exitCode;
    unsigned message; // 0: none
};

TEST_F(MainDialogTest, TheEndOfASessionShowsTheMessageOfItsExitCode)
{
    // 8 and 1000 are codes with no message, and they must pass in silence like the user's own
    // disconnect. ExitClosed is left out because it ends the window, and all these cases share one
    // window.
    const SExitMessage cases[] = {
        {CRouterThread::ExitLoginFailed, strings::IDS_ERR_LOGIN},
        {CRouterThread::ExitConnectFailed, strings::IDS_ERR_CONNECT},
        {CRouterThread::ExitConnectionLost, strings::IDS_ERR_CONNECTION_RESET},
        {CRouterThread::ExitDisconnected, 0},
        {CRouterThread::ExitInitFailed, strings::IDS_ERR_INIT_CONNECTION},
        {CRouterThread::ExitRestartFailed, strings::IDS_ERR_RESTART_ROUTER},
        {CRouterThread::ExitUpdateFailed, strings::IDS_ERR_RETRIEVE_INFO},
        {8, 0},
        {1000, 0},
    };
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        EXPECT_EQ(w.GetDisplayTexts().statusText, kPlaceholder);
        const QString pattern = QStringLiteral("exit code %1");
        for (const SExitMessage& c : cases) {
            // The boxes of the previous case are dropped, so that each comparison sees only the
            // message of its own exit code.
            boxes.shown.clear();
            Deliver(w, [&] { w.Session().OnThreadEnded(c.exitCode); });
            if (c.message)
                EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(c.message)})
                    << pattern.arg(c.exitCode).toStdString();
            else
                EXPECT_TRUE(boxes.shown.empty()) << pattern.arg(c.exitCode).toStdString();
            // Whatever the code, the window stays open and offers Connect again. The next case
            // depends on that.
            ExpectCommands(true, false, true);
            EXPECT_FALSE(w.HasEnded());
        }
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, TheEndWithExitClosedEndsTheWindowAndSavesTheSettings)
{
    WriteSettings({});
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        StartIdle(w);
        // Something changed since the load, so the save writes.
        SFileSettings changed;
        changed.address = "127.0.0.1:2";
        settings->Update(changed);
        // Clears the marks of what has changed. The save at the end must still write the new
        // address, so it cannot depend on these marks.
        settings->ClearChanged(0xFF);
        Deliver(w, [&] { w.Session().OnThreadEnded(CRouterThread::ExitClosed); });
        // No Exit is sent in this test: the exit code alone ends the window and lets Run return.
        EXPECT_TRUE(w.HasEnded());
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
    CSettings saved(home.Path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetAddress(), "127.0.0.1:2");
}

TEST_F(MainDialogTest, AFailureOrAnUnknownEventWithoutASessionChangesNothing)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        const std::vector<QString> shown = LabelTexts();
        Deliver(w, [&] { w.Session().OnFailure(CRouterThread::ExitUpdateFailed); });
        // 9 is sent as an event under the session's own message, and 0x8123 as a message of its
        // own. The window has to ignore both without touching the labels, the menus or the boxes.
        Deliver(w, [&] { CWindowMessageEvent::Post(&w, WM_SESSION_EVENT, 9, 0); });
        Deliver(w, [&] { CWindowMessageEvent::Post(&w, 0x8123, 0, 0); });
        EXPECT_EQ(LabelTexts(), shown);
        EXPECT_FALSE(w.IsDisconnectPending());
        EXPECT_TRUE(boxes.shown.empty());
        ExpectCommands(true, false, true);
        w.OnCommand(ID_FILE_EXIT);
    });
}

// One row: the two switches with their limits, the readings that are delivered, and whether they
// may be shown. Only upstream bytes are given, since the test sets the downstream ones to 0.
struct SLimitCase
{
    const char* what;
    int restartMegabyte;
    int megabyteLimit;
    int restartHour;
    int hourLimit;
    std::int64_t bytesUp;
    std::int32_t seconds;
    bool shown;
};

TEST_F(MainDialogTest, ReadingsOverARestartLimitAreNotShown)
{
    constexpr std::int64_t kMegabyte = 1048576;
    // A limit is broken only when it is exceeded. 100 * 1048576 bytes and 3600 seconds are still
    // shown, while one byte or one second more is not. With its switch at 0 a limit has no effect,
    // even with 200 megabytes against 100.
    const SLimitCase cases[] = {
        {"no limits", 0, 100, 0, 1, 200 * kMegabyte, 7200, true},
        {"megabytes, upstream alone over", 1, 100, 0, 1, 100 * kMegabyte + 1, 100, false},
        {"megabytes, at the limit", 1, 100, 0, 1, 100 * kMegabyte, 100, true},
        {"hours over", 0, 100, 1, 1, 0, 3601, false},
        {"hours, at the limit", 0, 100, 1, 1, 0, 3600, true},
        {"both over", 1, 100, 1, 1, 200 * kMegabyte, 7200, false},
        {"limits set but off", 0, 100, 0, 1, 200 * kMegabyte, 7200, true},
    };
    for (const SLimitCase& c : cases) {
        SFileSettings file;
        file.routerRestartMegabyte = c.restartMegabyte;
        file.megabyteLimit = c.megabyteLimit;
        file.routerRestartHour = c.restartHour;
        file.hourLimit = c.hourLimit;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            const CRouterInfo first = Readings(1, 1, 10);
            // These small readings are under every limit and are shown first. If the next ones are
            // held back, the labels must still have these texts.
            Deliver(w, [&] { w.Session().OnReadings(first); });
            const CRouterInfo big = Readings(0, c.bytesUp, c.seconds);
            Deliver(w, [&] { w.Session().OnReadings(big); });
            EXPECT_EQ(LabelTexts(), Expected(c.shown ? big : first, 0)) << c.what;
            // Without a session there is nothing to restart and nothing to report.
            EXPECT_TRUE(boxes.shown.empty()) << c.what;
            w.OnCommand(ID_FILE_EXIT);
        });
        window.reset();
    }
}

TEST_F(MainDialogTest, AfterARefusedRestartTheRefusalIsToldAndReadingsOverALimitAreShown)
{
    SFileSettings file;
    file.routerRestartHour = 1;
    file.hourLimit = 1;
    WriteSettings(file);
    settings = std::make_unique<CSettings>(home.Path());
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // The refusal has to come before the readings. It makes the window show them although 7200
        // seconds are over the limit of one hour, since no restart can be had.
        Deliver(w, [&] { w.Session().OnRestartRefused(); });
        const CRouterInfo over = Readings(0, 0, 7200);
        Deliver(w, [&] { w.Session().OnReadings(over); });
        EXPECT_EQ(LabelTexts(), Expected(over, 0));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(
            boxes.shown[0].text,
            QStringLiteral("The gateway does not take restart requests; no restart was made."));
        // A new session's router is asked again: over the limit, its readings are not shown.
        Deliver(w, [&] { w.Session().OnSessionCleared(); });
        const CRouterInfo first = Readings(1, 1, 10);
        Deliver(w, [&] { w.Session().OnReadings(first); });
        Deliver(w, [&] { w.Session().OnReadings(over); });
        EXPECT_EQ(LabelTexts(), Expected(first, 0));
        w.OnCommand(ID_FILE_EXIT);
    });
}

struct SHistoryCase
{
    const char* what;
    int maintainHistory;
    bool statsValid;
    bool written;
};

TEST_F(MainDialogTest, AHistoryEventAppendsAnEntryWhenTheHistoryIsKept)
{
    const SHistoryCase cases[] = {
        {"kept, with averages", 1, true, true},
        {"not kept", 0, true, false},
        {"a connection without averages", 1, false, false},
    };
    for (const SHistoryCase& c : cases) {
        SFileSettings file;
        file.maintainHistory = c.maintainHistory;
        file.showKilobitsPerSecond = 1;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        const std::string log = home.File("History.log");
        // All cases share one home folder. Without this, the entry of the first case would still
        // be there when the second expects no file.
        std::remove(log.c_str());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            // With 0 seconds of connection there are no averages, and such a connection gets no
            // entry even though the history is kept.
            CRouterInfo info = c.statsValid ? Readings() : Readings(1, 1, 0);
            info.SetStatusMessage(strings::IDS_APPLICATION_CLOSED);
            Deliver(w, [&] { w.Session().OnHistoryEvent(info); });
            EXPECT_TRUE(boxes.shown.empty()) << c.what;
            ASSERT_EQ(CTempDir::Exists(log), c.written) << c.what;
            if (c.written) {
                const std::string text = CTempDir::ReadFile(log);
                // Searching backwards from position 0 can match only at the very start, so this
                // checks that the file begins with the entry.
                EXPECT_EQ(text.rfind("Connection Established (512 Kbps Downstream, 256 Kbps "
                                     "Upstream): ",
                                     0),
                          0u)
                    << text;
                // The average speeds are in the display's unit.
                EXPECT_NE(text.find("Average Speed:      " + info.FormatAvgDownSpeed(1)),
                          std::string::npos)
                    << text;
                EXPECT_NE(text.find("\r\n\r\nApplication Closed (10.0.0.1): "), std::string::npos)
                    << text;
                // An entry ends with three line ends of two characters each, which makes the 6.
                EXPECT_EQ(text.substr(text.size() - 6), "\r\n\r\n\r\n");
            }
            w.OnCommand(ID_FILE_EXIT);
        });
        window.reset();
    }
}

TEST_F(MainDialogTest, AHistoryFileHeldByAnotherProgramGivesTheHistoryError)
{
    WriteSettings({});
    const std::string log = home.File("History.log");
    // Opening the file creates it empty, and the lock is then held until after Run. A flock lock
    // belongs to the open file and not to the process, so the window's own opening of the file
    // conflicts with it even though both are in one process.
    const int held = ::open(log.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        CRouterInfo info = Readings();
        info.SetStatusMessage(strings::IDS_CONNECTION_LOST);
        Deliver(w, [&] { w.Session().OnHistoryEvent(info); });
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_HISTORY)});
        w.OnCommand(ID_FILE_EXIT);
    });
    ::close(held);
    // Still empty: nothing was written without the lock.
    EXPECT_EQ(CTempDir::ReadFile(log), "");
}

TEST_F(MainDialogTest, AHistoryLinkIsRefusedAndTheMessageNamesIt)
{
    WriteSettings({});
    const std::string log = home.File("History.log");
    const CHostileEntry link(EHostile::LinkToFile, log);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        CRouterInfo info = Readings();
        info.SetStatusMessage(strings::IDS_CONNECTION_LOST);
        // Standard error is captured only around the delivery, so the text checked below belongs
        // to this event.
        testing::internal::CaptureStderr();
        Deliver(w, [&] { w.Session().OnHistoryEvent(info); });
        const std::string errors = testing::internal::GetCapturedStderr();
        const QString cause = QString::fromStdString("a symbolic link, not a regular file: " + log);
        // An ASSERT, because the next line reads the first box and there must be one.
        ASSERT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_HISTORY)});
        EXPECT_EQ(boxes.shown[0].cause, cause);
        EXPECT_NE(errors.find(cause.toStdString()), std::string::npos) << errors;
        w.OnCommand(ID_FILE_EXIT);
    });
    // The link was neither replaced nor followed: it is still in place, and the file it points to
    // is unchanged.
    EXPECT_TRUE(link.StillThere());
    EXPECT_TRUE(link.VictimUntouched());
}

TEST_F(MainDialogTest, TheHistoryGoesToTheHistoryFolderOfTheSettings)
{
    WriteSettings({});
    CTempDir state;
    // The first folder holds the settings and the second the history. The two checks at the end
    // need them to differ.
    settings = std::make_unique<CSettings>(home.Path(), state.Path());
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        CRouterInfo info = Readings();
        info.SetStatusMessage(strings::IDS_CONNECTION_LOST);
        Deliver(w, [&] { w.Session().OnHistoryEvent(info); });
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(CTempDir::Exists(state.File("History.log")));
    EXPECT_FALSE(CTempDir::Exists(home.File("History.log")));
}

TEST_F(MainDialogTest, AFailedSaveAtTheEndIsShownAndWrittenToStandardError)
{
    const struct
    {
        const char* name;
        bool sessionEnding;
    } cases[] = {{"exit", false}, {"end of the desktop session", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings({});
        settings = std::make_unique<CSettings>(home.Path());
        // A folder where the new file has to go cannot be cleared.
        const CHostileEntry stray(EHostile::Folder, home.File("Corvalink.tmp"));
        // The settings file as it was before the save. A failed save must leave it exactly so,
        // with no part of the new values in it.
        const std::string before = CTempDir::ReadFile(home.File("Corvalink.ini"));
        const std::string cause = "a folder, not a regular file: " + home.File("Corvalink.tmp");
        MakeWindow();
        std::string errors;
        Run([&](CMainDialog& w) {
            StartIdle(w);
            // Starting from the current values and altering one gives the save something to write,
            // so that it gets as far as the blocked file.
            SSettingsValues changed = settings->GetValues();
            changed.hourLimit = 5;
            settings->Update(changed);
            CMessageBoxes::SetSessionEnding(c.sessionEnding);
            testing::internal::CaptureStderr();
            w.OnCommand(ID_FILE_EXIT);
        });
        // The capture ends only after Run has returned, so it includes what is written while the
        // window ends.
        errors = testing::internal::GetCapturedStderr();
        // This setting is shared by all message boxes, not tied to one window. Left on, it would
        // silence the boxes of the tests that follow.
        CMessageBoxes::SetSessionEnding(false);
        window.reset();
        // While the desktop session ends no box may appear, so the message itself has to be on
        // standard error. The cause is written there in both cases.
        if (c.sessionEnding) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_NE(errors.find("Updating the settings failed."), std::string::npos) << errors;
        } else {
            ASSERT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_APPLY_SETTINGS)});
            EXPECT_EQ(boxes.shown[0].cause.toStdString(), cause);
        }
        EXPECT_NE(errors.find(cause), std::string::npos) << errors;
        EXPECT_EQ(CTempDir::ReadFile(home.File("Corvalink.ini")), before);
        EXPECT_TRUE(stray.VictimUntouched());
        boxes.shown.clear();
        // The blocking folder is removed, so that the next case can write its settings and set up
        // its own.
        std::filesystem::remove_all(home.File("Corvalink.tmp"));
    }
}

} // namespace main_dialog_test
