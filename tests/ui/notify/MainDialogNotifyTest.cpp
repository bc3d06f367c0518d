// The main window with notifications and reconnection on, against the router simulator: the
// notices go to a fake server on a private session bus, and the reconnection waits run on a
// clock of the test's own (a thousand times faster than real time, or standing still).
#include "core/ExitMessages.h"
#include "tests/support/ScriptedFailures.h"
#include "tests/ui/notify/NotifyTestBus.h"
#include "tests/ui/windows/MainDialogFixture.h"
#include "ui/notify/SessionWatch.h"

namespace main_dialog_test {
namespace {

using std::chrono::milliseconds;

// Runs the main window against a simulated router and checks what the user is told, when the
// window reconnects and what the history file records once a session fails. Most tests call
// StartRouter, which writes the settings file, and then MakeWatchedWindow, which gives the window
// a watch on the private bus with a clock of the test's choice. Run then passes the window to a
// lambda that commands the simulator, waits for the window to react and sends the exit command.
// Notices, message boxes, countdown figures, simulator log and history are mostly compared after
// Run has returned.
constexpr const char* kSimModel = "SAR715"; // five commands a poll
const QString kFailed = QStringLiteral("Router monitoring interrupted");

// A failed ASSERT in one of these helpers, or in a lambda given to Run, ends that function alone;
// the test body after it still runs.
class MainDialogNotifyTest : public MainDialogTest
{
protected:
    // The lambda ignores the length it is given and answers 1 ms for all of them. It is set in the
    // constructor so that it is in place before a test makes its window.
    MainDialogNotifyTest()
    {
        // The driver's pauses in milliseconds: a router that dropped the connection is seen
        // at once.
        models.SetDriverClock(
            [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
    }

    // A router on the simulator with `extra` options; the window's settings point at it with
    // notifications and reconnection as given.
    void StartRouter(std::vector<std::string> extra, int notifications = 1, int autoReconnect = 1)
    {
        // The options of a test follow these common ones. With --frozen the router's own figures
        // stand still, so a test that needs other figures sets them by a command, as
        // GiveTheConnectionFigures does.
        std::vector<std::string> arguments = {"--model",    kSimModel, "--user",  "admin",
                                              "--password", "secret",  "--frozen"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        sim = std::make_unique<CSimulatorProcess>(arguments, true);
        ASSERT_TRUE(sim->Running());
        // The settings are written after the simulator has started because its port goes into the
        // address.
        SFileSettings file;
        file.model = kSimModel;
        file.address = "127.0.0.1:" + std::to_string(sim->Port());
        file.timerInterval = 1;
        file.notifications = notifications;
        file.autoReconnect = autoReconnect;
        WriteSettings(file);
    }

    // The window with its watch on the private bus; `clock` runs the reconnection waits.
    void MakeWatchedWindow(CReconnectTimer::Clock clock)
    {
        ASSERT_TRUE(bus.Connected());
        MakeWindow();
        // With the backoff's function fixed at 0.5 the waits are the same in each run, 10, 20, 40
        // s and so on, which lets the tests compare exact seconds. The signals are connected after
        // this call, since they belong to the watch that it installs.
        window->UseSessionWatch(std::make_unique<CSessionWatch>(
            *bus.clientBus, window->TrayMessages(), std::move(clock),
            CReconnectBackoff([] { return 0.5; }), 1));
        // The first figure of each wait's countdown: its length in seconds.
        QObject::connect(&window->SessionWatch(), &CSessionWatch::Countdown, [this](int left) {
            // Figures of 10, 9, 8, then ReconnectDue, then 20, 19 leave waits = {10, 20}, while
            // countdown holds all five. ReconnectDue sets the flag again, so the figure after it
            // counts as the length of a new wait.
            if (waitEnded)
                waits.push_back(left);
            waitEnded = false;
            countdown.push_back(left);
        });
        QObject::connect(&window->SessionWatch(), &CSessionWatch::ReconnectDue,
                         [this] { waitEnded = true; });
    }

    // One real millisecond counts as one second: the elapsed time is multiplied by 1000 before it
    // is cast to milliseconds, so a 10 s wait takes about 10 ms. The clock starts near zero when
    // this is called, and it rests on steady_clock, so it does not run backwards.
    static CReconnectTimer::Clock Accelerated()
    {
        const auto start = std::chrono::steady_clock::now();
        return [start] {
            return std::chrono::duration_cast<milliseconds>(
                (std::chrono::steady_clock::now() - start) * 1000);
        };
    }
    // The lambda reads frozenNow on each call, so a test moves the clock by adding to the member
    // even after the watch has taken the lambda. It refers to this fixture and must not be called
    // once the fixture is gone.
    CReconnectTimer::Clock Frozen()
    {
        return [this] { return frozenNow; };
    }

    bool WaitForStatus(CMainDialog& w, const QString& text)
    {
        return WaitFor([&] { return w.ValueLabel(IDC_STATUS_VALUE)->text() == text; });
    }
    // Accepts any number of seconds, because on the accelerated clock a single figure is current
    // for only about 1 ms and waiting for a particular one could miss it.
    bool WaitForCountdown(CMainDialog& w)
    {
        return WaitFor(
            [&] { return w.ValueLabel(IDC_STATUS_VALUE)->text().startsWith("Reconnecting in "); });
    }
    // A restarted router's connection is 0 s old and, standing still, never has averages, so
    // it would leave no history entry: it moves on to 100 s, which the window then shows.
    void GiveTheConnectionFigures(CMainDialog& w)
    {
        // 100 s is 1 minute and 40 seconds. Waiting for that text shows that the window has polled
        // the new value, so a session that ends after this has figures for its history entry.
        ASSERT_TRUE(sim->Command("set connected-seconds 100"));
        ASSERT_TRUE(WaitFor([&] {
            return w.GetDisplayTexts().durationText == "01 min(s), 40 sec(s)";
        })) << sim->Log();
    }

    // The simulator's log numbers its connections, so this waits for the connection with that
    // number and not for a count of open ones. The opening bracket belongs to the search: "[2]
    // connected" is not found inside "[12] connected".
    bool WaitForConnections(int count)
    {
        const std::string line = "[" + std::to_string(count) + "] connected";
        return WaitFor([&] { return sim->Log().find(line) != std::string::npos; });
    }

    // How each history entry ended, in order ("Connection Lost", ...): line 8 of each.
    std::vector<std::string> HistoryEnds() const
    {
        std::vector<std::string> ends;
        const std::string history = CTempDir::ReadFile(home.File("History.log"));
        // Lines end in CR LF. A last line without that ending is still read: end becomes the size,
        // and end + 2 then takes the position past it and stops the loop.
        for (std::size_t at = 0; at < history.size();) {
            std::size_t end = history.find("\r\n", at);
            if (end == std::string::npos)
                end = history.size();
            const std::string line = history.substr(at, end - at);
            for (const char* text : {"Connection Closed", "Connection Lost", "Application Closed",
                                     "Application Disconnected"}) {
                // rfind with position 0 tests whether the line begins with the text. None of the
                // four texts begins with another, so a line adds at most one entry.
                if (line.rfind(std::string(text) + " (", 0) == 0)
                    ends.push_back(text);
            }
            at = end + 2;
        }
        return ends;
    }

    // Compares whole summaries, so a notice that merely contains the text is not counted.
    int Count(const QString& summary) const
    {
        const auto summaries = bus.Summaries();
        return static_cast<int>(std::count(summaries.begin(), summaries.end(), summary));
    }

    CPrivateNotifyBus bus;
    std::unique_ptr<CSimulatorProcess> sim;
    // The time that Frozen reports, in milliseconds. It moves when a test adds to it and at no
    // other time.
    milliseconds frozenNow{1'000'000};
    std::vector<int> countdown;
    std::vector<int> waits;
    bool waitEnded = true; // the next figure is the first of a wait
};

// The first waits of the schedule, in seconds.
void ExpectScheduleStart(const std::vector<int>& waits)
{
    // Each wait is twice the one before, 10 up to 160 s, and the next would be 320 but is held at
    // 300. The size check keeps the index inside the table, so an eleventh wait fails the test. An
    // empty list passes, which is why the callers first check that there were waits.
    const int schedule[] = {10, 20, 40, 80, 160, 300, 300, 300, 300, 300};
    ASSERT_LE(waits.size(), std::size(schedule));
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], schedule[i]) << i;
}

} // namespace

TEST_F(MainDialogNotifyTest, ARouterRestartIsWaitedOutAndMonitoringGoesOn)
{
    // On the accelerated clock the first five waits add up to 310 ms of real time and the sixth
    // brings them to 610 ms. A downtime of 400 ms therefore refuses several attempts, yet is over
    // well before the table of expected waits runs out.
    StartRouter({"--restart-downtime-ms", "400", "--connected-seconds", "3600"});
    bus.StartService();
    MakeWatchedWindow(Accelerated());
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }))
            << sim->Log();
        // "Connected, " is 11 characters long; what follows it in the state line is not compared.
        EXPECT_EQ(host.current.stateLine.left(11), QStringLiteral("Connected, "));
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitForCountdown(w));
        ASSERT_TRUE(WaitForConnections(2)) << sim->Log();
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }))
            << sim->Log();
        // The first session stood at 3600 s, so the 100 s awaited here can only come from the
        // second one. This also rules out that a "Connected" left from before the restart
        // satisfied the wait above.
        GiveTheConnectionFigures(w);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_GE(waits.size(), 2u) << "the router's downtime outlasts the first wait";
    ExpectScheduleStart(waits);
    // Told once, however many attempts the router refused.
    EXPECT_EQ(Count(kFailed), 1);
    ASSERT_FALSE(bus.service->Received().empty());
    EXPECT_EQ(bus.service->Received()[0].body, "Connection reset by peer.");
    // Today's entry of the lost connection, then the new session's own.
    EXPECT_EQ(HistoryEnds(), (std::vector<std::string>{"Connection Lost", "Application Closed"}));
}

TEST_F(MainDialogNotifyTest, WithBothOffARestartEndsInTheMessageAsAlways)
{
    // Without any downtime the router would accept a new connection at once, so a missing second
    // connection is the window's own decision.
    StartRouter({"--restart-downtime-ms", "0"}, 0, 0);
    bus.StartService();
    MakeWatchedWindow(Accelerated());
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        EXPECT_TRUE(host.current.stateLine.isEmpty());
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        // 100 ms are 100 s on the accelerated clock, ten times the first wait, so a retry planned
        // by mistake would show up in the simulator's log.
        QTest::qWait(100);
        ExpectCommands(true, false, true);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_CONNECTION_RESET)});
    EXPECT_EQ(sim->Log().find("[2] connected"), std::string::npos) << "no retry";
    EXPECT_TRUE(countdown.empty());
    EXPECT_TRUE(bus.Summaries().empty());
    // The session had already ended when the exit command came, so the exit adds no entry of its
    // own.
    EXPECT_EQ(HistoryEnds(), std::vector<std::string>{"Connection Lost"});
}

TEST_F(MainDialogNotifyTest, ConnectDuringAWaitConnectsAtOnceAndDisconnectStopsRetrying)
{
    StartRouter({"--restart-downtime-ms", "0"});
    bus.StartService();
    MakeWatchedWindow(Frozen()); // the waits never end by themselves
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitForStatus(w, "Reconnecting in 10 s"));
        EXPECT_EQ(host.current.stateLine, QStringLiteral("Reconnecting in 10 s"));
        // Connect and Disconnect both do something now; the other session commands do not.
        for (const QMenu* menu : {w.TrayPopup(), w.MenuPopups().front()}) {
            // The tray's menu and the first menu of the window have their own actions for the same
            // commands, so both are looked at.
            EXPECT_TRUE(FindCommand(*menu, ID_FILE_CONNECT)->isEnabled());
            EXPECT_TRUE(FindCommand(*menu, ID_FILE_DISCONNECT)->isEnabled());
        }
        EXPECT_FALSE(FindCommand(*w.TrayPopup(), ID_TOOL_UPDATE_NOW)->isEnabled());

        // The clock has not moved since the wait began, so the second connection can come from
        // this command alone and not from a wait that ran out.
        w.OnCommand(ID_FILE_CONNECT);
        ASSERT_TRUE(WaitForConnections(2)) << sim->Log();
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        GiveTheConnectionFigures(w);

        ASSERT_TRUE(sim->Command("restart"));
        // Had the schedule gone on from the first failure, this wait would be 20 s. The successful
        // session in between set it back to 10 s.
        ASSERT_TRUE(WaitForStatus(w, "Reconnecting in 10 s")) << "a success began it again";
        w.OnCommand(ID_FILE_DISCONNECT);
        // These checks follow the command without turning the event loop, so Disconnect has to
        // stop the wait before it returns.
        EXPECT_FALSE(w.SessionWatch().IsReconnecting());
        EXPECT_EQ(w.ValueLabel(IDC_STATUS_VALUE)->text(), QString::fromStdString(kPlaceholder));
        EXPECT_EQ(host.current.stateLine, QStringLiteral("Disconnected"));
        ExpectCommands(true, false, true);
        // The clock then jumps 600 s, twice the longest wait of the schedule. A timer that was
        // still running would find its wait over during the 100 ms of event loop and make a third
        // connection.
        frozenNow += milliseconds(600'000);
        QTest::qWait(100);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(sim->Log().find("[3] connected"), std::string::npos) << sim->Log();
    // Disconnect found no live session during the wait, so both entries are those of the two
    // restarts.
    EXPECT_EQ(HistoryEnds(), (std::vector<std::string>{"Connection Lost", "Connection Lost"}));
}

TEST_F(MainDialogNotifyTest, ARouterThatRefusesConnectionsAtTheStartIsWaitedFor)
{
    StartRouter({"--restart-downtime-ms", "300"});
    ASSERT_TRUE(sim->Command("restart")); // it refuses for a while before anyone connected
    bus.StartService();
    MakeWatchedWindow(Accelerated());
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }))
            << sim->Log();
        GiveTheConnectionFigures(w);
        w.OnCommand(ID_FILE_DISCONNECT);
        // The exit waits until the disconnect is complete, so the session is recorded as ended by
        // the disconnect and not by the exit.
        ASSERT_TRUE(WaitFor([&] { return !w.IsDisconnectPending(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_GE(waits.size(), 1u);
    ExpectScheduleStart(waits);
    // One notice for the failure and one for the recovery, however many attempts were refused
    // between them. The refused attempts leave no history entry either, as no session had begun.
    ASSERT_EQ(bus.service->Received().size(), 2u);
    EXPECT_EQ(bus.service->Received()[0].body, "Connecting to the router failed.");
    EXPECT_EQ(bus.service->Received()[1].summary, "Monitoring resumed");
    EXPECT_NE(bus.service->Received()[1].replacesId, 0u) << "in place of the failure's";
    EXPECT_EQ(HistoryEnds(), std::vector<std::string>{"Application Disconnected"});
}

TEST_F(MainDialogNotifyTest, ASessionDroppedAfterEachLoginIsRetriedAfterTheFirstWaitEachTime)
{
    // The first poll of each connection is answered, the second cut short.
    StartRouter({"--fault", "drop-after=7"});
    bus.StartService();
    MakeWatchedWindow(Accelerated());
    Run([&](CMainDialog& w) {
        // The fourth connection means that at least three sessions were dropped and three waits
        // ran out. More may follow before the exit, depending on timing, so the checks below
        // compare with waits.size() and not with fixed counts.
        ASSERT_TRUE(WaitForConnections(4)) << sim->Log();
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
    // Every session worked before it dropped: each wait is the first one again, and each
    // failure is news.
    ASSERT_GE(waits.size(), 3u);
    for (int wait : waits)
        EXPECT_EQ(wait, 10);
    EXPECT_EQ(Count(kFailed), static_cast<int>(waits.size()));
    const std::vector<std::string> ends = HistoryEnds();
    // Every dropped session leaves an entry, and the one that the exit ends adds the last.
    ASSERT_EQ(ends.size(), waits.size() + 1);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), "Connection Lost"),
              static_cast<long>(waits.size()));
    EXPECT_EQ(ends.back(), "Application Closed");
}

TEST_F(MainDialogNotifyTest, AHiddenWindowIsToldByANoticeInsteadOfABox)
{
    StartRouter({"--restart-downtime-ms", "0"}, 1, 0);
    bus.StartService();
    MakeWatchedWindow(Frozen());
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        // Minimized counts as hidden here. Reconnection is off, so with a visible window this
        // failure would be told by a message box, as in the test with both off.
        w.showMinimized();
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitFor([&] { return Count(kFailed) == 1; }));
        // The notice can arrive while the session is still being taken down. Once its thread is
        // gone, another 100 ms give a late message box the chance to appear and fail the test.
        ASSERT_TRUE(WaitFor([&] { return !w.HasSessionThread() && !w.IsDisconnectPending(); }));
        QTest::qWait(100);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(bus.service->Received()[0].body, "Connection reset by peer.");
}

TEST_F(MainDialogNotifyTest, WithoutANotificationServiceTheTrayIconTellsIt)
{
    StartRouter({"--restart-downtime-ms", "0"});
    MakeWatchedWindow(Frozen()); // no server on the bus
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitFor([&] { return !host.messages.empty(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
    // The fallback goes through the window's own TrayMessages, which end up in the test's host.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, kFailed);
    EXPECT_EQ(host.messages[0].body, QStringLiteral("Connection reset by peer."));
}

} // namespace main_dialog_test

namespace main_dialog_test {

TEST_F(MainDialogNotifyTest, TheSettingsWindowTurnsBothOff)
{
    StartRouter({}, 1, 1);
    MakeWatchedWindow(Frozen());
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        EXPECT_TRUE(w.SessionWatch().NotificationsOn());
        EXPECT_TRUE(w.SessionWatch().AutoReconnectOn());
        // The handler has to be in place before the command below, which does not return until the
        // settings window has closed.
        WhenModal<CSettingsDialog>([](CSettingsDialog& dialog) {
            const CDialogControls& c = dialog.Controls();
            c.Get<QCheckBox>(IDC_NOTIFICATIONS)->setChecked(false);
            c.Get<QCheckBox>(IDC_AUTO_RECONNECT)->setChecked(false);
            QTest::mouseClick(c.Control(IDC_OK), Qt::LeftButton);
        });
        w.OnCommand(ID_TOOL_SETTINGS);
        EXPECT_FALSE(w.SessionWatch().NotificationsOn());
        EXPECT_FALSE(w.SessionWatch().AutoReconnectOn());
        // The change flag is already cleared here, so the window has taken up the new values by
        // the time the command returns.
        EXPECT_FALSE(settings->IsChanged(CSettings::ChangedNotifications));
        w.OnCommand(ID_FILE_EXIT);
    });
    // A second CSettings reads the file again, so the values compared are the saved ones and not
    // those in the window's memory.
    CSettings saved(home.Path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetValues().notifications, 0);
    EXPECT_EQ(saved.GetValues().autoReconnect, 0);
}

} // namespace main_dialog_test

namespace main_dialog_test {

TEST_F(MainDialogNotifyTest, ARestartLimitTellsWhichLimitWasPassed)
{
    struct SCase
    {
        int restartMegabyte;
        int restartHour;
        std::int64_t bytesUp;
        std::int32_t seconds;
        const char* body;
    };
    constexpr std::int64_t kMegabyte = 1048576;
    // The limits are 100 MB and 1 hour. 200 MB in 7200 s, which is 2 hours, passes both: the first
    // case tells the megabytes although the hours are exceeded too, and the second has the
    // megabyte limit off and tells the hours. A null body means that no notice is expected.
    const SCase cases[] = {
        {1, 1, 200 * kMegabyte, 7200, "The connection had carried more than 100 MB."},
        {0, 1, 200 * kMegabyte, 7200, "The connection had been up for more than 1 hour(s)."},
        {1, 0, 0, 100, nullptr}, // under the limit: shown, nothing told
    };
    for (const SCase& c : cases) {
        CPrivateNotifyBus caseBus;
        caseBus.StartService();
        SFileSettings file;
        file.notifications = 1;
        file.routerRestartMegabyte = c.restartMegabyte;
        file.megabyteLimit = 100;
        file.routerRestartHour = c.restartHour;
        file.hourLimit = 1;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        window->UseSessionWatch(std::make_unique<CSessionWatch>(
            *caseBus.clientBus, window->TrayMessages(), Frozen(), CReconnectBackoff(), 1));
        Run([&](CMainDialog& w) {
            StartIdle(w);
            // No router takes part: the readings are handed straight to the window's session.
            const CRouterInfo big = Readings(0, c.bytesUp, c.seconds);
            Deliver(w, [&] { w.Session().OnReadings(big); });
            // EXPECT and not ASSERT, so that the exit command below is still reached when the
            // notice does not come. Without an expected notice there is nothing to wait for, and a
            // fixed time has to do.
            if (c.body)
                EXPECT_TRUE(WaitFor([&] { return caseBus.Summaries().size() == 1; }));
            else
                QTest::qWait(100);
            w.OnCommand(ID_FILE_EXIT);
        });
        // The watch works on caseBus, which ends with this turn of the loop, so the window goes
        // first.
        window.reset();
        if (c.body) {
            ASSERT_EQ(caseBus.Summaries(),
                      std::vector<QString>{QStringLiteral("Router restarted")});
            EXPECT_EQ(caseBus.service->Received()[0].body, c.body);
        } else {
            EXPECT_TRUE(caseBus.Summaries().empty());
        }
    }
}

TEST_F(MainDialogNotifyTest, ExitDuringAWaitEndsTheWindowAtOnce)
{
    StartRouter({"--restart-downtime-ms", "0"});
    MakeWatchedWindow(Frozen());
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        ASSERT_TRUE(sim->Command("restart"));
        ASSERT_TRUE(WaitForCountdown(w));
        w.OnCommand(ID_FILE_EXIT);
        // Checked inside the lambda, right after the command: the exit must not depend on the wait
        // running out, which it cannot do on a frozen clock.
        EXPECT_TRUE(w.HasEnded());
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(sim->Log().find("[2] connected"), std::string::npos);
}

// The window as a host of the session runner, over the failures that the exporter's test runs
// too: each ends with its code (told by a notice when it is retried, by its message box when
// not) and is retried, or not, as there.
TEST_F(MainDialogNotifyTest, TheScriptedFailuresEndWithTheirCodesAndAreRetriedAsInTheExporter)
{
    for (const scripted_failures::SScriptedFailure& failure : scripted_failures::Failures()) {
        SCOPED_TRACE(failure.name);
        CPrivateNotifyBus caseBus;
        caseBus.StartService();
        SFileSettings file;
        file.address = scripted_failures::kNothingListens;
        // A failure for which nothing listens needs no simulator and keeps the address set above.
        if (!failure.nothingListens) {
            sim = std::make_unique<CSimulatorProcess>(
                scripted_failures::SimulatorArguments(failure), true);
            ASSERT_TRUE(sim->Running());
            file.address = "127.0.0.1:" + std::to_string(sim->Port());
        }
        file.model = scripted_failures::kModel;
        file.password = scripted_failures::kPassword;
        file.timerInterval = 1;
        file.notifications = 1;
        file.autoReconnect = 1;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        window->UseSessionWatch(std::make_unique<CSessionWatch>(
            *caseBus.clientBus, window->TrayMessages(), Accelerated(),
            CReconnectBackoff([] { return 0.5; }), 1));
        // Counts the first session and one more for each wait that ran out.
        int sessions = 1;
        QObject::connect(&window->SessionWatch(), &CSessionWatch::ReconnectDue,
                         [&sessions] { ++sessions; });
        boxes.shown.clear();
        Run([&](CMainDialog& w) {
            if (failure.retried) {
                // Another session, which fails alike and waits again.
                ASSERT_TRUE(WaitFor([&] { return sessions >= 3; }));
            } else {
                ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
                QTest::qWait(300); // five minutes of the waits' clock
            }
            w.OnCommand(ID_FILE_EXIT);
        });
        // The ReconnectDue handler refers to the local sessions and the watch works on caseBus, so
        // the window has to end before either leaves scope.
        window.reset();
        const QString message = Text(ExitMessageId(failure.exitCode));
        if (failure.retried) {
            // Told once, however often it fails again.
            EXPECT_TRUE(boxes.shown.empty());
            // The lambda waited for sessions and not for the notice, so its arrival is awaited
            // here before the first element is read.
            ASSERT_TRUE(WaitFor([&] { return !caseBus.service->Received().empty(); }));
            EXPECT_EQ(caseBus.service->Received()[0].body, message);
            const auto summaries = caseBus.Summaries();
            EXPECT_EQ(std::count(summaries.begin(), summaries.end(), kFailed), 1);
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{message});
            EXPECT_EQ(sessions, 1);
        }
        sim.reset();
    }
}

} // namespace main_dialog_test
