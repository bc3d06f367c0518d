// The main window on real widgets (offscreen), with fakes only for the notification area, the
// clipboard and the message boxes. Each test runs the window's own modal run; a script posted
// into that run plays the user and the session thread.

#include "ui/MainDialog.h"

#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "resources/MainDialogTemplate.h"
#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "ui/AboutDialog.h"
#include "ui/FakeClipboard.h"
#include "ui/FakeTrayHost.h"
#include "ui/MessageBoxes.h"
#include "ui/SettingsDialog.h"
#include "ui/TrayIcon.h"
#include "ui/WindowMessage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace dialogs;
using namespace menus;

namespace {

// The limit of a whole run. It is three times kWaitMs, so a single wait that runs out reports its
// own failure before the watchdog closes the window.
constexpr int kWatchdogMs = 30000;
// The longest a condition is waited for. WaitFor returns as soon as the condition holds, so only a
// failing test takes this long.
constexpr int kWaitMs = 10000;
// What a value label shows while there is no reading for it.
const std::string kPlaceholder = "-------";
// A real model at a loopback port where nothing listens: each session fails at once.
const char* const kModel = "SAR703";

// The values that WriteSettings puts into the file. The defaults form a complete file, so a window
// started with them opens no Settings window and begins a session at once; a test changes only the
// fields it is about.
struct SFileSettings
{
    int alwaysOnTop = 0;
    int autoLoad = 0;
    // This limit and megabyteLimit take effect only while restartHour or restartMegabyte is 1.
    int hourLimit = 72;
    int maintainHistory = 1;
    int megabyteLimit = 1000;
    int timerInterval = 10;
    std::string address = "127.0.0.1:1";
    std::string model = kModel;
    int restartHour = 0;
    int restartMegabyte = 0;
    // The unit of the speeds, with 1 for kilobits. The same number is passed to the speed
    // formatters and to Expected.
    int kilobits = 0;
    int trayIcon = 1;
};

// Readings of a connection: `seconds` online with the given counters.
CRouterInfo Readings(std::int64_t down = 1048576, std::int64_t up = 524288,
                     std::int32_t seconds = 100)
{
    CRouterInfo info;
    info.UpdateOnline(seconds, seconds, "512", "256", std::to_string(down), std::to_string(up),
                      "10.0.0.1", "5", "7", 3600);
    return info;
}

// The same connection 10 s later with 10 KiB more each way: current, minimum and maximum
// speeds of 1 KiB/s.
CRouterInfo LaterReadings()
{
    CRouterInfo info = Readings();
    // 1048576 + 10240 = 1058816 and 524288 + 10240 = 534528. Over the 10 s from 100 to 110 that
    // makes 1024 bytes a second each way. Speeds of this kind need two updates of the same object,
    // which is why this one builds on Readings().
    info.UpdateOnline(110, 110, "512", "256", "1058816", "534528", "10.0.0.1", "5", "7", 3610);
    return info;
}

// Calls `action` with the modal dialog of type T as soon as one is open.
template <typename T> void WhenModal(std::function<void(T&)> action)
{
    // Has to be called before the command that opens the dialog, because that command returns only
    // after the dialog has closed. The timer then fires inside the dialog's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(5);
    // Both captures are copies, since WhenModal has long returned when the timer fires.
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs: an action that handles events would otherwise be
            // entered again by the next tick. The timer is deleted later because this code runs
            // inside its own signal.
            poll->stop();
            poll->deleteLater();
            action(*dialog);
        }
    });
    poll->start();
}

// The pause that a driver's waits are measured in. Real by default (a live router answers within
// it); held by the test while it wants the session thread to stay inside a command (a router
// that has not answered yet); once released, every wait ends at once, so the silent router's
// prompt times out.
class CRouterPause
{
public:
    // Makes each later Wait block. It can be called again after a Release, as a test does before
    // it connects a second time.
    void Hold()
    {
        std::lock_guard<std::mutex> guard(lock);
        mode = EMode::Held;
    }
    // Lets blocked waits go and makes later ones return 0. A pause that was never held stays Real,
    // so calling this from the fixture's destructor is harmless in tests that use no silent
    // router.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (mode == EMode::Held)
                mode = EMode::Fast;
        }
        // Notified after the inner block has given up the lock, so a woken thread can take it
        // straight away.
        released.notify_all();
    }
    // Runs on the session thread. Wait(200) returns 200 in Real mode, blocks while held, and
    // returns 0 once released.
    unsigned Wait(unsigned milliseconds)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is checked under the lock, so neither a spurious wake-up nor a Release
        // that came before the wait is a problem.
        released.wait(guard, [this] { return mode != EMode::Held; });
        return mode == EMode::Real ? milliseconds : 0;
    }

private:
    // Starts as Real. After the first Hold it moves between Held and Fast and does not go back to
    // Real.
    enum class EMode
    {
        Real,
        Held,
        Fast,
    };
    // Guards `mode`, which the test's thread writes and the session thread reads.
    std::mutex lock;
    std::condition_variable released;
    EMode mode = EMode::Real;
};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
{
    // qWaitFor handles events between its checks. The window lives on this thread, so a plain
    // sleep would hold up the very messages and timers the condition depends on.
    return QTest::qWaitFor(condition, timeoutMs);
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The string table's text for `id`, as a QString that can be compared with the recorded message
// boxes.
QString Text(unsigned id)
{
    return QString::fromLocal8Bit(CStringTable::Get(id));
}

// Owns everything a window needs and replaces its surroundings with fakes. A test usually writes a
// settings file, makes the window and plays a script through Run. A test with several cases also
// replaces `settings` after writing each file and resets `window` at the end of a case.
class MainDialogTest : public ::testing::Test
{
protected:
    MainDialogTest()
    {
        // The log-on entry goes to a folder of the test's own.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        tray = std::make_unique<CTrayIcon>(host);
        // Notes where each animation starts and ends, so a test can check its direction by the two
        // rectangles.
        tray->SetAnimator([this](const QRect& from, const QRect& to) {
            flights.push_back({from, to});
        });
        settings = std::make_unique<CSettings>(home.Path());
        // Drivers take their pauses from routerPause, which gives the tests a place to stop the
        // session thread.
        models.SetDriverPause(
            [this](unsigned milliseconds) { return routerPause.Wait(milliseconds); });
    }
    // The body of a destructor runs before the members are destroyed. A session thread still
    // blocked in Wait is let go here, so that the window's destruction does not meet a thread that
    // cannot end.
    ~MainDialogTest() override { routerPause.Release(); }

    // A router that takes the connection and says nothing while the test holds it: the session
    // thread stays in its connect command and the window in its connected state.
    void UseSilentRouter(SFileSettings& s)
    {
        // Changes the address in `s`, so it must be called before WriteSettings. Calling it again
        // for another case replaces the server and holds the pause anew.
        silentRouter =
            std::make_unique<CScriptedServer>(CScriptedServer::Script{CScriptedServer::Hang()});
        s.address = "127.0.0.1:" + std::to_string(silentRouter->Port());
        // Held before a window exists, so already the first wait of the session blocks.
        routerPause.Hold();
    }

    void WriteSettings(const SFileSettings& s)
    {
        // A separate object writes the file. The fixture's `settings` therefore still has to load
        // it, as it would a file left by an earlier run.
        CSettings file(home.Path());
        file.Update(s.alwaysOnTop, s.autoLoad, s.hourLimit, s.maintainHistory, s.megabyteLimit,
                    s.timerInterval, s.address, s.model, "secret", s.restartHour, s.restartMegabyte,
                    "admin", s.kilobits, s.trayIcon);
        // ASSERT leaves only this function; the calling test carries on after a failure.
        ASSERT_TRUE(file.Save());
    }

    // The window refers to *settings, so a test that replaces `settings` has to do it before this
    // call and must not do it while the window is alive.
    CMainDialog& MakeWindow(const QString& arguments = QString())
    {
        window = std::make_unique<CMainDialog>(models, *settings, *tray);
        window->SetArgumentText(arguments);
        window->SetClipboard(&clipboard);
        return *window;
    }

    // Runs the window with `script` played inside its run; the result of the run.
    int Run(const std::function<void(CMainDialog&)>& script)
    {
        CMainDialog& w = *window;
        // A timer of 0 ms fires once an event loop runs, which is the one inside exec() below. The
        // script may therefore block in WaitFor or open modal windows while the run goes on around
        // it.
        QTimer::singleShot(0, &w, [&w, script] { script(w); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Turns a run that never ends into a failure with a message.
        QObject::connect(&watchdog, &QTimer::timeout, [this, &w] {
            ADD_FAILURE() << "the window was still running";
            // Released first: the end of the session waits for the thread, and a held thread would
            // keep the window open for good.
            routerPause.Release();
            w.EndSession();
        });
        watchdog.start(kWatchdogMs);
        // The tests expect 2 from a window that was closed in any way and -1 from one whose start
        // failed.
        return w.exec();
    }

    // The session of a fresh window with a complete settings file fails at once (nothing listens
    // at its address); afterwards the window is idle, as after a disconnect.
    static void WaitUntilIdle(CMainDialog& w)
    {
        // Both conditions are needed. HasSessionThread() turns false as soon as a disconnect is
        // asked for, while IsDisconnectPending() stays true until the thread has really ended.
        ASSERT_TRUE(WaitFor([&w] { return !w.HasSessionThread() && !w.IsDisconnectPending(); }));
    }
    // The usual first step of a script. It needs the default address or another one where
    // connecting fails; with a silent router that is still held the wait would run out.
    void StartIdle(CMainDialog& w)
    {
        WaitUntilIdle(w);
        // Comparing the whole list shows that the failure was reported once and nothing else was.
        ASSERT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_CONNECT)});
        // Both records are emptied, so whatever a test finds in them later was caused by the test
        // itself. Checks of host.calls after this point do not cover the start.
        boxes.shown.clear();
        host.calls.clear();
    }

    // Posts what the session thread would, and lets the window handle it.
    static void Deliver(CMainDialog& w, const std::function<void()>& post)
    {
        // The window's On... methods post an event instead of acting at once, so a check straight
        // after the call would still see the old state.
        post();
        QCoreApplication::sendPostedEvents(&w);
        // Handles what the delivered event has posted or caused in turn.
        QCoreApplication::processEvents();
    }

    // The shown texts in the order of kValueLabels, so the result can be compared whole with
    // Expected() or Placeholders().
    std::vector<QString> LabelTexts() const
    {
        std::vector<QString> texts;
        for (int id : kValueLabels)
            texts.push_back(window->ValueLabel(id)->text());
        return texts;
    }

    // Each command's state, the same in the menu bar and the tray menu.
    void ExpectCommands(bool connect, bool session, bool dialogs) const
    {
        // The tray menu and each popup of the menu bar are searched alike.
        std::vector<const QMenu*> menus{window->TrayPopup()};
        for (const QMenu* popup : window->MenuPopups())
            menus.push_back(popup);
        auto inBoth = [&](int command, bool expected) {
            // Counts the menus that have the command. The total must be 2, one in the tray menu
            // and one in the menu bar; without the count a command missing from a menu would pass
            // unnoticed.
            int found = 0;
            for (const QMenu* menu : menus) {
                if (const QAction* action = FindCommand(*menu, command)) {
                    ++found;
                    EXPECT_EQ(action->isEnabled(), expected) << command;
                }
            }
            EXPECT_EQ(found, 2) << command;
        };
        // The three flags cover Connect, the four commands that need a session, and About with
        // Settings. Exit and Copy All must be enabled in each state.
        inBoth(ID_FILE_CONNECT, connect);
        for (int command : {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY, ID_TOOL_RESTART_ROUTER,
                            ID_TOOL_UPDATE_NOW})
            inBoth(command, session);
        inBoth(ID_HELP_ABOUT, dialogs);
        inBoth(ID_TOOL_SETTINGS, dialogs);
        inBoth(ID_FILE_EXIT, true);
        inBoth(ID_EDIT_COPY_ALL, true);
    }

    // The order is shared with Expected(). Positions 10 to 17 are the eight speeds, from the
    // average down to the maximum up, and the test of a new speed unit addresses them by these
    // numbers.
    static constexpr int kValueLabels[] = {
        IDC_UPTIME_VALUE,         IDC_STATUS_VALUE,       IDC_ADDRESS_VALUE,
        IDC_DURATION_VALUE,       IDC_NETWORK_VALUE,      IDC_PROCESSOR_VALUE,
        IDC_RATE_DOWN_VALUE,      IDC_RATE_UP_VALUE,      IDC_DATA_DOWN_VALUE,
        IDC_DATA_UP_VALUE,        IDC_AVERAGE_DOWN_VALUE, IDC_AVERAGE_UP_VALUE,
        IDC_CURRENT_DOWN_VALUE,   IDC_CURRENT_UP_VALUE,   IDC_MINIMUM_DOWN_VALUE,
        IDC_MINIMUM_UP_VALUE,     IDC_MAXIMUM_DOWN_VALUE, IDC_MAXIMUM_UP_VALUE,
        IDC_STATS_DURATION_VALUE,
    };

    // The texts the window must show for `info`, in the order of kValueLabels.
    static std::vector<QString> Expected(const CRouterInfo& info, int unit)
    {
        // The texts come from the formatters of CRouterInfo. A comparison with them therefore
        // checks that each label gets its own value in the right unit, not how the value is
        // written.
        const std::string texts[] = {
            info.FormatUptime(),
            info.FormatStatus(),
            info.FormatAddress(),
            info.FormatConnectionDuration(false),
            info.FormatNetworkLoad(),
            info.FormatProcessorLoad(),
            info.FormatDownRate(),
            info.FormatUpRate(),
            info.FormatBytesDown(),
            info.FormatBytesUp(),
            info.FormatAvgDownSpeed(unit),
            info.FormatAvgUpSpeed(unit),
            info.FormatCurDownSpeed(unit),
            info.FormatCurUpSpeed(unit),
            info.FormatMinDownSpeed(unit),
            info.FormatMinUpSpeed(unit),
            info.FormatMaxDownSpeed(unit),
            info.FormatMaxUpSpeed(unit),
            info.FormatStatsDuration(false),
        };
        std::vector<QString> result;
        for (const std::string& text : texts)
            result.push_back(QString::fromStdString(text));
        return result;
    }

    static std::vector<QString> Placeholders()
    {
        // One placeholder for each entry of kValueLabels, so the length follows the table.
        return std::vector<QString>(std::size(kValueLabels), QString::fromStdString(kPlaceholder));
    }

    // The newest call of one kind, or null if there was none. The pointer leads into host.calls
    // and is valid only until that vector changes.
    const CFakeTrayHost::SCall* LastCall(CFakeTrayHost::EOperation operation) const
    {
        for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it) {
            if (it->operation == operation)
                return &*it;
        }
        return nullptr;
    }

    // Declared first and so destroyed last, because the pause function given to `models` uses it.
    CRouterPause routerPause;
    std::unique_ptr<CScriptedServer> silentRouter;
    CTempDir home;
    CTempDir config;
    CFakeTrayHost host;
    std::unique_ptr<CTrayIcon> tray;
    // The start and target rectangle of each animation, oldest first.
    std::vector<std::pair<QRect, QRect>> flights;
    CRouterModels models;
    // Replaced by a fresh object when a test writes another file, so that the next window loads
    // the new values.
    std::unique_ptr<CSettings> settings;
    CFakeClipboard clipboard;
    CMessageBoxes::CScopedRecorder boxes;
    // Declared last and so destroyed first: it uses the models, settings, tray and clipboard
    // above.
    std::unique_ptr<CMainDialog> window;
};

// ---- Start-up

TEST_F(MainDialogTest, FirstRunOpensTheSettingsAndCancellingEndsWithoutASession)
{
    // No settings file has been written, which is what makes this a first run.
    MakeWindow();
    bool threadStarted = false;
    // The setup function is handed the session thread, so the flag tells whether a session was
    // ever begun.
    window->SetThreadSetup([&](CRouterThread&) { threadStarted = true; });
    bool settingsShown = false;
    const int result = Run([&](CMainDialog& w) {
        WhenModal<CSettingsDialog>([&](CSettingsDialog& dialog) {
            settingsShown = true;
            // While the Settings window is open, About and Settings are grayed.
            ExpectCommands(false, false, false);
            QTest::mouseClick(dialog.Controls().Control(IDC_CANCEL), Qt::LeftButton);
        });
        (void)w;
    });
    EXPECT_TRUE(settingsShown);
    // Cancelling is an ordinary end with 2; -1 is kept for a start that failed.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(threadStarted);
    EXPECT_TRUE(boxes.shown.empty());
    // Nothing was accepted: no settings file, no log-on entry.
    EXPECT_FALSE(CTempDir::Exists(home.File("Corvalink.ini")));
    EXPECT_FALSE(CTempDir::Exists(config.File("autostart/Corvalink.desktop")));
}

TEST_F(MainDialogTest, FirstRunAcceptedAppliesTheSettingsAndStartsTheSession)
{
    MakeWindow();
    bool threadStarted = false;
    window->SetThreadSetup([&](CRouterThread&) { threadStarted = true; });
    const int result = Run([&](CMainDialog& w) {
        WhenModal<CSettingsDialog>([](CSettingsDialog& dialog) {
            const CDialogControls& c = dialog.Controls();
            c.Get<QComboBox>(IDC_MODEL_LIST)->setCurrentIndex(0);
            c.Get<QLineEdit>(IDC_ADDRESS_EDIT)->setText("127.0.0.1:1");
            c.Get<QCheckBox>(IDC_AUTO_LOAD)->setChecked(true);
            QTest::mouseClick(c.Control(IDC_OK), Qt::LeftButton);
        });
        // Waiting for the thread comes first. Before it starts there is neither a thread nor a
        // pending disconnect, so WaitUntilIdle would return at once and prove nothing.
        ASSERT_TRUE(WaitFor([&] { return threadStarted; }));
        // The port is closed: the session fails and says so.
        WaitUntilIdle(w);
        // The message is waited for on its own, as the window may already count as idle when the
        // box is shown.
        EXPECT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_CONNECT)});
    // The first accepted settings bring the log-on entry in line, and are saved at the end.
    EXPECT_TRUE(CTempDir::Exists(config.File("autostart/Corvalink.desktop")));
    CSettings saved(home.Path());
    // Loaded into a new object, so the values can only come from the file.
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetAddress(), "127.0.0.1:1");
    EXPECT_FALSE(saved.TakeNeedsSetup(false));
}

TEST_F(MainDialogTest, ACompleteSettingsFileStartsTheSessionAtOnce)
{
    WriteSettings({});
    MakeWindow();
    bool threadStarted = false;
    window->SetThreadSetup([&](CRouterThread&) { threadStarted = true; });
    const std::string before = CTempDir::ReadFile(home.File("Corvalink.ini"));
    const int result = Run([&](CMainDialog& w) {
        // The session is started before the run reaches the posted script, so no waiting is needed
        // here.
        EXPECT_TRUE(threadStarted);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvalink"));
        StartIdle(w);
        // After the session's end the commands are those of no session.
        ExpectCommands(true, false, true);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_EQ(result, 2);
    // Nothing changed, so nothing was written.
    EXPECT_EQ(CTempDir::ReadFile(home.File("Corvalink.ini")), before);
}

// One way to make a start fail. `arrange` brings the cause about and may also change the settings,
// which are written after it has run.
struct SStartFailure
{
    const char* what;
    std::function<void(SFileSettings&)> arrange;
};

TEST_F(MainDialogTest, AFailedStartEndsWithMinusOneAndNoSession)
{
    // Held outside the lambda, so that the table stays missing after `arrange` has returned and
    // until the reset at the end of the pass.
    std::unique_ptr<CScopedMissing> missingAccelerators;
    const SStartFailure failures[] = {
        {"accelerators",
         [&](SFileSettings&) {
             missingAccelerators = std::make_unique<CScopedMissing>(IDR_ACCELERATORS);
         }},
        {"log-on entry",
         [&](SFileSettings& s) {
             // The autostart folder cannot be made: its parent is a file.
             const std::string file = config.File("not-a-folder");
             CTempDir::WriteFile(file, "x");
             setenv("XDG_CONFIG_HOME", file.c_str(), 1);
             // Asks for the log-on entry, and with it for the folder that cannot be made.
             s.autoLoad = 1;
         }},
        {"tray icon", [&](SFileSettings&) { host.refuseAdd = true; }},
    };
    for (const SStartFailure& failure : failures) {
        SFileSettings file;
        failure.arrange(file);
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        bool threadStarted = false;
        window->SetThreadSetup([&](CRouterThread&) { threadStarted = true; });
        // exec() is called directly: the start fails, so there is no run in which a script could
        // play.
        EXPECT_EQ(window->exec(), -1) << failure.what;
        EXPECT_FALSE(threadStarted) << failure.what;
        EXPECT_TRUE(boxes.shown.empty()) << failure.what;
        // A refused tray icon gives the taskbar button back.
        EXPECT_NE(window->windowType(), Qt::Tool) << failure.what;
        // The window goes first, then each cause is undone, so the next pass meets only its own
        // failure.
        window.reset();
        missingAccelerators.reset();
        host.refuseAdd = false;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    }
}

TEST_F(MainDialogTest, WithoutANotificationAreaTheWindowKeepsItsTaskbarButton)
{
    host.available = false;
    WriteSettings({});
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        StartIdle(w);
        EXPECT_NE(w.windowType(), Qt::Tool);
        // Minimising is the ordinary minimise: the window stays on the taskbar.
        w.showMinimized();
        // The new window state may arrive with a later event, hence the wait.
        ASSERT_TRUE(WaitFor([&] { return w.isMinimized(); }));
        // Qt counts a minimised window as visible. This is what tells the ordinary minimise from
        // hiding in the tray, where isVisible() is false.
        EXPECT_TRUE(w.isVisible());
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(host.calls.empty());
    // The setting itself stays as the user chose it.
    CSettings saved(home.Path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetShowSystemTrayIcon(), 1);
}

TEST_F(MainDialogTest, ANotificationAreaThatAppearsLaterTakesTheIcon)
{
    host.available = false;
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        host.available = true;
        // Nothing announces the new area to the window. The next update of the display is what
        // puts the icon in, and the taskbar button goes at the same time.
        Deliver(w, [&] { w.OnReadings(Readings()); });
        EXPECT_TRUE(host.shown);
        EXPECT_EQ(w.windowType(), Qt::Tool);
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // The icon leaves with the window.
    window.reset();
    EXPECT_FALSE(host.shown);
}

// The switch counts only when it is the whole argument text apart from spaces around it, and in
// exactly this spelling. Other text gives an ordinary visible start. Without a tray icon there is
// nothing to hide in, so the window starts minimised.
struct SAutoLoadCase
{
    const char* arguments;
    int trayIcon;
    bool visible;
    bool minimised;
};

TEST_F(MainDialogTest, TheLogOnSwitchStartsHiddenInTheTrayOrMinimised)
{
    const SAutoLoadCase cases[] = {
        {"/AutoLoad", 1, false, false},  {"  /AutoLoad  ", 1, false, false},
        {"/AutoLoad", 0, true, true},    {"/autoload", 1, true, false},
        {"/AutoLoad x", 1, true, false}, {"", 1, true, false},
    };
    for (const SAutoLoadCase& c : cases) {
        SFileSettings file;
        file.trayIcon = c.trayIcon;
        // A session that failed would show its message and bring the window out, which would spoil
        // the check. The held router prevents that.
        UseSilentRouter(file);
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow(QString::fromLatin1(c.arguments));
        Run([&](CMainDialog& w) {
            EXPECT_TRUE(w.HasSessionThread());
            // Gives a window that should stay hidden the time to appear.
            QTest::qWait(20);
            EXPECT_EQ(w.isVisible(), c.visible) << c.arguments << " tray " << c.trayIcon;
            EXPECT_EQ(w.isMinimized(), c.minimised) << c.arguments << " tray " << c.trayIcon;
            if (!c.visible) {
                // A click on the icon brings the window.
                ASSERT_TRUE(host.Click(mouse::LeftButtonUp));
                EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
                EXPECT_FALSE(w.IsAutoLoadHidden());
            }
            // Exit comes before the release. The thread then ends in a window that is already
            // closing, so its code is not reported and the list of boxes stays empty.
            w.OnCommand(ID_FILE_EXIT);
            routerPause.Release();
        });
        EXPECT_TRUE(boxes.shown.empty()) << c.arguments;
        window.reset();
    }
}

TEST_F(MainDialogTest, AnErrorBringsAWindowStartedHiddenOutOfTheTray)
{
    SFileSettings file;
    UseSilentRouter(file);
    WriteSettings(file);
    MakeWindow(QStringLiteral("/AutoLoad"));
    Run([&](CMainDialog& w) {
        QTest::qWait(20);
        ASSERT_FALSE(w.isVisible());
        // The router never answers: the session fails and its message brings the window out.
        routerPause.Release();
        // With the pause released the driver's waits take no time, so the silent router's prompt
        // times out at once.
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.IsAutoLoadHidden());
        // The box belongs to the main window, which therefore has to be visible by the time the
        // box opens.
        EXPECT_EQ(boxes.shown.front().owner, &w);
        w.OnCommand(ID_FILE_EXIT);
    });
}

// ---- The session's states

TEST_F(MainDialogTest, TheMenusFollowTheSession)
{
    SFileSettings file;
    UseSilentRouter(file);
    WriteSettings(file);
    MakeWindow();
    Run([&](CMainDialog& w) {
        // Connected while the thread connects.
        ASSERT_TRUE(w.HasSessionThread());
        ExpectCommands(false, true, true);
        // Connect while a session runs does nothing.
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        w.OnCommand(ID_FILE_CONNECT);
        // Leaves time for a second connection to reach the server, should one be made by mistake.
        QTest::qWait(20);
        EXPECT_EQ(silentRouter->Connections(), 1);

        // Disconnect: stopping; the menus change when the thread has ended.
        w.OnCommand(ID_FILE_DISCONNECT);
        // The window lets go of the thread at once, but the menus keep the connected state until
        // the thread has ended. The held pause makes this short state long enough to check.
        EXPECT_FALSE(w.HasSessionThread());
        EXPECT_TRUE(w.IsDisconnectPending());
        ExpectCommands(false, true, true);
        routerPause.Release();
        // The menus are checked after this wait because they change only with the end of the
        // thread.
        ASSERT_TRUE(WaitFor([&] { return !w.IsDisconnectPending(); }));
        ExpectCommands(true, false, true);
        // The user's own disconnect is not reported.
        EXPECT_TRUE(boxes.shown.empty());

        // Connect starts a new session.
        routerPause.Hold();
        // The pause was held again just before, so the second session also stays in its connect
        // command and can be observed.
        w.OnCommand(ID_FILE_CONNECT);
        EXPECT_TRUE(w.HasSessionThread());
        ExpectCommands(false, true, true);
        EXPECT_TRUE(WaitFor([&] { return silentRouter->Connections() == 2; }));
        w.OnCommand(ID_FILE_EXIT);
        // Exit only asks for the close here. The held thread keeps the window open until the
        // release below, after which the run can end.
        EXPECT_TRUE(w.IsCloseRequested());
        EXPECT_FALSE(w.HasEnded());
        routerPause.Release();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, CloseWaitsForThePendingDisconnectAndASecondCloseDoesNothing)
{
    SFileSettings file;
    UseSilentRouter(file);
    WriteSettings(file);
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(w.HasSessionThread());
        // Connected, so the thread is held in its first wait; a quit ends only what it reaches.
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        w.OnCommand(ID_FILE_DISCONNECT);
        ASSERT_TRUE(w.IsDisconnectPending());
        w.OnCommand(ID_FILE_EXIT);
        EXPECT_TRUE(w.IsCloseRequested());
        EXPECT_FALSE(w.HasEnded());
        // The close box and Escape repeat the request. Neither may end the window early while the
        // thread is still held.
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::qWait(20);
        EXPECT_FALSE(w.HasEnded());
        // Whatever its code, the thread's end now ends the window, without a message.
        routerPause.Release();
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, TheEndOfTheDesktopSessionWaitsForTheThreadAndSaves)
{
    SFileSettings file;
    UseSilentRouter(file);
    WriteSettings(file);
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(w.HasSessionThread());
        ASSERT_TRUE(WaitFor([&] { return silentRouter->Connections() == 1; }));
        // Changes the interval from 10 to 20, so there is something to save and the value can be
        // recognised in the file.
        settings->Update(0, 0, 72, 1, 1000, 20, settings->GetAddress(), kModel, "secret", 0, 0,
                         "admin", 0, 1);
        w.EndSession();
        EXPECT_TRUE(w.IsEndingSession());
        // The desktop's end does not cut the session short either: the window waits for the thread
        // just as it does for Exit.
        EXPECT_FALSE(w.HasEnded());
        QTest::qWait(20);
        EXPECT_FALSE(w.HasEnded());
        routerPause.Release();
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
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
    file.address = "127.0.0.1:" + std::to_string(sim.Port());
    // One second keeps the test short and is also the 1000 ms expected of the poll timer below.
    file.timerInterval = 1;
    WriteSettings(file);
    MakeWindow();
    const int result = Run([&](CMainDialog& w) {
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }))
            << sim.Log();
        ExpectCommands(false, true, true);
        // The thread started the poll timer with the interval; its ticks bring current speeds.
        EXPECT_TRUE(w.IsPollTimerRunning());
        EXPECT_EQ(w.PollInterval(), 1000);
        // A current speed needs two readings, so the placeholder disappears only after a further
        // poll.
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
        // The maximum goes back to the placeholder until later readings give a new one.
        EXPECT_TRUE(WaitFor([&] { return w.GetDisplayTexts().maximumDownText == kPlaceholder; }));
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
        // The window is still open because the thread first has to finish the session and hand
        // over its history entry.
        EXPECT_FALSE(w.HasEnded());
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(window->IsPollTimerRunning());
    const std::string history = CTempDir::ReadFile(home.File("History.log"));
    // The entry must end with the reason for the close, after a blank line and with the address of
    // the connection in brackets.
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
    // Both restart rules are on. 300000000 bytes are about 286.1 MB against a limit of 100, and
    // 7200 seconds are two hours against a limit of one.
    file.restartMegabyte = 1;
    file.megabyteLimit = 100;
    file.restartHour = 1;
    file.hourLimit = 1;
    WriteSettings(file);
    MakeWindow();
    // Shortens the thread's wait around the restart, since the simulator is back at once.
    window->SetThreadSetup([](CRouterThread& thread) { thread.SetRestartWait(50); });
    // Everything the data label shows while the test runs.
    std::set<QString> shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { shown.insert(window->ValueLabel(IDC_DATA_DOWN_VALUE)->text()); });
    // The sampler ticks inside the window's own run, so it reads the label between the events that
    // change it. The set keeps each distinct text once.
    sampler.start(2);
    auto logHas = [&sim](const char* text) {
        return WaitFor([&] { return sim.Log().find(text) != std::string::npos; });
    };
    Run([&](CMainDialog& w) {
        ASSERT_TRUE(logHas("command \"restart\"")) << sim.Log();
        // The second connection shows that the session went on by itself after the restart.
        ASSERT_TRUE(logHas("[2] connected")) << sim.Log();
        // The new connection's readings are under both limits and are shown.
        ASSERT_TRUE(WaitFor([&] { return w.GetDisplayTexts().statusText == "Connected"; }));
        // The restart ended the old connection: its entry says so.
        const std::string history = CTempDir::ReadFile(home.File("History.log"));
        // The old total appears in the history although the label must not show it.
        EXPECT_NE(history.find("Data Transferred:   286."), std::string::npos) << history;
        EXPECT_NE(history.find("\r\n\r\nConnection Closed (203.0.113.45): "), std::string::npos)
            << history;
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // Both limits were over in the first readings: one restart, and they were never shown.
    EXPECT_EQ(Count(sim.Log(), "command \"restart\""), 1) << sim.Log();
    // None of the sampled texts may be the old connection's total of 286 MB.
    for (const QString& text : shown)
        EXPECT_FALSE(text.startsWith(QStringLiteral("286."))) << text.toStdString();
}

// ---- Session events

TEST_F(MainDialogTest, ReadingsFillEveryLabelInTheChosenUnit)
{
    for (int kilobits : {0, 1}) {
        SFileSettings file;
        file.kilobits = kilobits;
        WriteSettings(file);
        // A fresh object makes the window of this pass read the file just written.
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            EXPECT_EQ(LabelTexts(), Placeholders());
            const CRouterInfo later = LaterReadings();
            Deliver(w, [&] { w.OnReadings(later); });
            EXPECT_EQ(LabelTexts(), Expected(later, kilobits)) << "kilobits " << kilobits;
            // The durations leave out the seconds from one day upward.
            CRouterInfo days = Readings(1048576, 524288, 90061);
            // 90061 seconds are 1 day, 1 hour, 1 minute and 1 second, so both durations are past
            // the day from which the seconds are dropped.
            Deliver(w, [&] { w.OnReadings(days); });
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

TEST_F(MainDialogTest, SessionClearedShowsThePlaceholderEverywhere)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.OnReadings(LaterReadings()); });
        // Makes sure that there was something to clear; otherwise the check below would pass
        // without any work done.
        ASSERT_NE(LabelTexts(), Placeholders());
        Deliver(w, [&] { w.OnSessionCleared(); });
        EXPECT_EQ(LabelTexts(), Placeholders());
        // The window's stored texts are checked as well as the labels.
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

// Each end is delivered to an idle window without a real thread. The user's own disconnect and
// codes without a message of their own must stay silent, and the window has to remain open and
// ready to connect after each one.
TEST_F(MainDialogTest, TheEndOfASessionShowsTheMessageOfItsExitCode)
{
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
            // Emptied for each code, so the list holds only the message of the present case.
            boxes.shown.clear();
            Deliver(w, [&] { w.OnThreadEnded(c.exitCode); });
            if (c.message)
                EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(c.message)})
                    << pattern.arg(c.exitCode).toStdString();
            else
                EXPECT_TRUE(boxes.shown.empty()) << pattern.arg(c.exitCode).toStdString();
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
        settings->Update(0, 0, 72, 1, 1000, 10, "127.0.0.1:2", kModel, "secret", 0, 0, "admin", 0,
                         1);
        // Clearing these flags must not keep the save from happening: the address read back at the
        // end is the new one.
        settings->ClearChanged(0xFF);
        // This code differs from the others in that it ends the window itself, with no Exit
        // command before it.
        Deliver(w, [&] { w.OnThreadEnded(CRouterThread::ExitClosed); });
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
        Deliver(w, [&] { w.OnReadings(Readings()); });
        // The labels are filled beforehand, so that an event which wrongly cleared them would be
        // noticed.
        const std::vector<QString> shown = LabelTexts();
        Deliver(w, [&] { w.OnFailure(CRouterThread::ExitUpdateFailed); });
        // An event number and, in the next line, a message that the window must ignore.
        Deliver(w, [&] { CWindowMessageEvent::Post(&w, WM_SESSION_EVENT, 9, 0); });
        Deliver(w, [&] { CWindowMessageEvent::Post(&w, 0x8123, 0, 0); });
        EXPECT_EQ(LabelTexts(), shown);
        EXPECT_FALSE(w.IsDisconnectPending());
        EXPECT_TRUE(boxes.shown.empty());
        ExpectCommands(true, false, true);
        w.OnCommand(ID_FILE_EXIT);
    });
}

// One pair of restart limits and the readings held against it; `shown` tells whether these
// readings may reach the labels.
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
    // A limit is passed only above its value: 100 * 1048576 bytes or 3600 seconds are still shown,
    // while one byte or one second more is not.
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
        file.restartMegabyte = c.restartMegabyte;
        file.megabyteLimit = c.megabyteLimit;
        file.restartHour = c.restartHour;
        file.hourLimit = c.hourLimit;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            // Small readings come first, so that refused ones can be recognised: the labels then
            // still show these.
            const CRouterInfo first = Readings(1, 1, 10);
            Deliver(w, [&] { w.OnReadings(first); });
            // Downstream is 0 here, so the upstream bytes alone decide the megabyte limit.
            const CRouterInfo big = Readings(0, c.bytesUp, c.seconds);
            Deliver(w, [&] { w.OnReadings(big); });
            EXPECT_EQ(LabelTexts(), Expected(c.shown ? big : first, 0)) << c.what;
            // Without a session there is nothing to restart and nothing to report.
            EXPECT_TRUE(boxes.shown.empty()) << c.what;
            w.OnCommand(ID_FILE_EXIT);
        });
        window.reset();
    }
}

// A case of keeping the history. An entry is written only if the setting is on and the readings
// have averages.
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
        file.kilobits = 1;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        const std::string log = home.File("History.log");
        // Removes the entry of the case before, since the file's existence is what is checked
        // below.
        std::remove(log.c_str());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            // Zero seconds online leave no time to average over.
            CRouterInfo info = c.statsValid ? Readings() : Readings(1, 1, 0);
            // The status message becomes the closing line of the entry, "Application Closed" in
            // this case.
            info.SetStatusMessage(strings::IDS_APPLICATION_CLOSED);
            Deliver(w, [&] { w.OnHistoryEvent(info); });
            EXPECT_TRUE(boxes.shown.empty()) << c.what;
            ASSERT_EQ(CTempDir::Exists(log), c.written) << c.what;
            if (c.written) {
                const std::string text = CTempDir::ReadFile(log);
                // A search with position 0 can match only at the start of the text, so the result
                // 0 means that the file begins with this line.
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
                // Three line ends close an entry and set it apart from one appended later.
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
    const int held = ::open(log.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(held, 0);
    // A lock taken with flock belongs to this open file, so it also shuts out the window's own
    // attempt to open and lock the log, although both are in one process.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        CRouterInfo info = Readings();
        info.SetStatusMessage(strings::IDS_CONNECTION_LOST);
        Deliver(w, [&] { w.OnHistoryEvent(info); });
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_HISTORY)});
        w.OnCommand(ID_FILE_EXIT);
    });
    ::close(held);
    // The log was created empty by the open above and must still be empty: no part of the entry
    // was written.
    EXPECT_EQ(CTempDir::ReadFile(log), "");
}

// ---- Clipboard

TEST_F(MainDialogTest, CopyAllRightAfterTheStartCopiesThePlaceholders)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // No readings have been delivered, so each value in the copied text is a placeholder.
        w.OnCommand(ID_EDIT_COPY_ALL);
        w.OnCommand(ID_FILE_EXIT);
    });
    const std::string p = kPlaceholder;
    const std::string pair = p + " Downstream, " + p + " Upstream";
    // The complete text is compared, with its line ends of CR and LF and its tabs, so any change
    // to the layout of the copy has to be made here too.
    const std::string expected =
        "Corvalink\r\n=========\r\n\r\n"
        "System Information:\r\n\r\n - Uptime:\t" +
        p +
        "\r\n\r\n"
        "Connection Information:\r\n\r\n - Status:\t" +
        p + "\r\n - Address:\t" + p + "\r\n - Duration:\t" + p +
        "\r\n\r\n"
        "Utilisation Information:\r\n\r\n - Network:\t" +
        p + "\r\n - Processor:\t" + p +
        "\r\n\r\n"
        "Activity Information:\r\n\r\n - Connection Rate:\t" +
        pair + "\r\n - Data Transferred:\t" + pair + "\r\n - Average Speed:\t" + pair +
        "\r\n - Current Speed:\t" + pair + "\r\n - Minimum Speed:\t" + pair +
        "\r\n - Maximum Speed:\t" + pair + "\r\n - Duration:\t\t" + p + "\r\n";
    EXPECT_EQ(clipboard.text, expected);
    // The clipboard has to be closed after the copy, or no other program could use it.
    EXPECT_FALSE(clipboard.isOpen);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, AClickOnAValueLabelCopiesThatValue)
{
    WriteSettings({});
    MakeWindow();
    const CRouterInfo later = LaterReadings();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.OnReadings(later); });
        QTest::mouseClick(w.ValueLabel(IDC_MAXIMUM_DOWN_VALUE), Qt::LeftButton);
        // A single value is copied as a heading, the caption with two spaces, the value and, where
        // there is one, the direction.
        EXPECT_EQ(clipboard.text, "Corvalink\r\n=========\r\n\r\nMaximum Speed:  " +
                                      later.FormatMaxDownSpeed(0) + " Downstream\r\n");
        // A value without a unit ends right after the value.
        QTest::mouseClick(w.ValueLabel(IDC_STATUS_VALUE), Qt::LeftButton);
        EXPECT_EQ(clipboard.text, "Corvalink\r\n=========\r\n\r\nStatus:  Connected\r\n");
        QTest::mouseClick(w.ValueLabel(IDC_UPTIME_VALUE), Qt::LeftButton);
        EXPECT_EQ(clipboard.text,
                  "Corvalink\r\n=========\r\n\r\nUptime:  " + later.FormatUptime() + "\r\n");
        // A caption is not a value.
        QTest::mouseClick(
            w.findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_MAXIMUM_CAPTION)),
            Qt::LeftButton);
        // Three clicks on values opened the clipboard and the click on the caption did not.
        EXPECT_EQ(clipboard.opens, 3);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, AClipboardThatCannotBeHadShowsItsErrorOnce)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        clipboard.text = "someone else's";
        clipboard.heldByOther = true;
        QTest::mouseClick(w.ValueLabel(IDC_ADDRESS_VALUE), Qt::LeftButton);
        // Copying one value and copying all have separate error texts, and each failed attempt
        // adds exactly one box.
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_COPY_FIELD)});
        w.OnCommand(ID_EDIT_COPY_ALL);
        EXPECT_EQ(boxes.Texts(), (std::vector<QString>{Text(strings::IDS_ERR_COPY_FIELD),
                                                       Text(strings::IDS_ERR_COPY_ALL)}));
        EXPECT_EQ(clipboard.text, "someone else's");
        // The clipboard was never opened, so the other program's text could not be touched.
        EXPECT_EQ(clipboard.opens, 0);

        boxes.shown.clear();
        clipboard.heldByOther = false;
        // Now opening succeeds and writing fails, which is a different way through the copy from
        // the one above.
        clipboard.refuseWrite = true;
        w.OnCommand(ID_EDIT_COPY_ALL);
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_COPY_ALL)});
        // The clipboard was closed although the write failed.
        EXPECT_FALSE(clipboard.isOpen);
        w.OnCommand(ID_FILE_EXIT);
    });
}

// ---- Tray

TEST_F(MainDialogTest, TheTrayIconAndTipFollowTheDataTexts)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        // Put in at the start with the idle picture and the name alone; no taskbar button.
        ASSERT_TRUE(host.shown);
        EXPECT_EQ(host.current.tip, QStringLiteral("Corvalink"));
        // Copies of one QIcon share a cache key, so this tells which of the two icons is shown
        // without comparing pixels.
        EXPECT_EQ(host.current.icon.cacheKey(), w.IdleIcon().cacheKey());
        EXPECT_EQ(host.current.callbackMessage, WM_TRAY_NOTIFY);
        EXPECT_EQ(w.windowType(), Qt::Tool);
        StartIdle(w);

        const CRouterInfo info = Readings();
        Deliver(w, [&] { w.OnReadings(info); });
        // StartIdle emptied the calls, so this one was caused by the readings.
        const CFakeTrayHost::SCall* modify = LastCall(CFakeTrayHost::EOperation::Modify);
        ASSERT_NE(modify, nullptr);
        EXPECT_EQ(modify->record.tip,
                  QString::fromStdString("Corvalink\r\n\r\nReceived: " + info.FormatBytesDown() +
                                         "\r\nSent: " + info.FormatBytesUp()));
        EXPECT_EQ(host.current.icon.cacheKey(), w.ActiveIcon().cacheKey());

        Deliver(w, [&] { w.OnSessionCleared(); });
        EXPECT_EQ(host.current.tip, QStringLiteral("Corvalink"));
        EXPECT_EQ(host.current.icon.cacheKey(), w.IdleIcon().cacheKey());
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    window.reset();
    EXPECT_FALSE(host.shown);
}

TEST_F(MainDialogTest, AnIconTheTaskbarForgotIsPutBackWithoutAMessage)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // The fake now behaves like a restarted panel: it refuses to change an icon it does not
        // know but accepts a new one.
        host.refuseModify = true;
        host.shown = false; // the panel restarted
        Deliver(w, [&] { w.OnReadings(Readings()); });
        EXPECT_TRUE(host.shown);
        ASSERT_FALSE(host.calls.empty());
        // The refused change is followed by an Add, and the user sees no message about it.
        EXPECT_EQ(host.calls.back().operation, CFakeTrayHost::EOperation::Add);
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
        // With a tray icon the window is hidden, not merely minimised, so it leaves the taskbar
        // too.
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        ASSERT_EQ(flights.size(), 1u);
        // The animation goes towards the notification area on the way in and starts from it on the
        // way back.
        EXPECT_EQ(flights.back().second, host.notifyArea);

        ASSERT_TRUE(host.Click(mouse::LeftButtonUp));
        ASSERT_TRUE(WaitFor([&] { return w.isVisible(); }));
        // The window must come back at its normal size, although it was hidden by being minimised.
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
        // Gives a wrong reaction time to show, since the callback is posted and not handled within
        // Click.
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
    file.trayIcon = 0;
    WriteSettings(file);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        EXPECT_NE(w.windowType(), Qt::Tool);
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return w.isMinimized(); }));
        // Still visible in Qt's sense, so it was minimised and not hidden.
        EXPECT_TRUE(w.isVisible());
        w.showNormal();
        ASSERT_TRUE(WaitFor([&] { return !w.isMinimized(); }));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(flights.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MainDialogTest, TheSettingsWindowTurnsTheTrayIconOffAndOn)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        for (bool on : {false, true}) {
            WhenModal<CSettingsDialog>([on](CSettingsDialog& dialog) {
                dialog.Controls().Get<QCheckBox>(IDC_SHOW_TRAY_ICON)->setChecked(on);
                QTest::mouseClick(dialog.Controls().Control(IDC_OK), Qt::LeftButton);
            });
            // Returns only after the Settings window has closed, so the checks can follow without
            // a wait. The helper that presses OK therefore has to be armed first.
            w.OnCommand(ID_TOOL_SETTINGS);
            EXPECT_EQ(host.shown, on);
            // The window type and the icon change together: a window with an icon in the tray has
            // no taskbar button, and without the icon it needs the button back.
            EXPECT_EQ(w.windowType() == Qt::Tool, on);
            EXPECT_TRUE(w.isVisible());
            ExpectCommands(true, false, true);
        }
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
        Deliver(w, [&] { w.OnReadings(later); });
        const std::string tipBefore = host.current.tip.toStdString();
        WhenModal<CSettingsDialog>([](CSettingsDialog& dialog) {
            dialog.Controls().Get<QCheckBox>(IDC_SHOW_KILOBITS)->setChecked(true);
            QTest::mouseClick(dialog.Controls().Control(IDC_OK), Qt::LeftButton);
        });
        w.OnCommand(ID_TOOL_SETTINGS);
        std::vector<QString> expected = Expected(later, 0);
        // Positions 10 to 17 of kValueLabels are the speeds. They go blank because their texts are
        // in the old unit; the rates, amounts and durations stay as they are.
        for (int i = 10; i < 18; ++i)
            expected[static_cast<std::size_t>(i)] = QString::fromStdString(kPlaceholder);
        EXPECT_EQ(LabelTexts(), expected);
        EXPECT_EQ(w.GetDisplayTexts().currentUpText, kPlaceholder);
        // The tip shows amounts of data and no speeds, so the new unit leaves it alone.
        EXPECT_EQ(host.current.tip.toStdString(), tipBefore);
        // The next readings come in kilobits.
        Deliver(w, [&] { w.OnReadings(later); });
        EXPECT_EQ(LabelTexts(), Expected(later, 1));
        w.OnCommand(ID_FILE_EXIT);
    });
}

// ---- Commands and the end

TEST_F(MainDialogTest, SessionCommandsWithoutASessionDoNothing)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // The commands are called directly, past the grayed menu items, so the window itself has
        // to ignore them.
        for (int command : {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY, ID_TOOL_RESTART_ROUTER,
                            ID_TOOL_UPDATE_NOW})
            w.OnCommand(command);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(w.IsDisconnectPending());
        EXPECT_FALSE(w.HasEnded());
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
        WhenModal<CAboutDialog>([&](CAboutDialog& about) {
            seen = true;
            EXPECT_FALSE(about.IsSplash());
            EXPECT_EQ(about.parentWidget(), &w);
            // Connect remains possible while About is open; only the two commands that open a
            // window are grayed.
            ExpectCommands(true, false, false);
            about.close();
        });
        w.OnCommand(ID_HELP_ABOUT);
        // Shows that the checks inside the helper really ran.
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
    // Becomes null when the dialog is destroyed, so it can be checked after the run without
    // touching a deleted object.
    QPointer<CAboutDialog> about;
    const int result = Run([&](CMainDialog& w) {
        StartIdle(w);
        WhenModal<CAboutDialog>([&](CAboutDialog& dialog) {
            about = &dialog;
            // The close box of the main window while About is open.
            w.close();
        });
        // Runs the About window's own modal loop, and the close of the main window arrives inside
        // it. About has to close and this call has to return before the main window can end.
        w.OnCommand(ID_HELP_ABOUT);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, EscapeAndTheCloseBoxCloseLikeExit)
{
    WriteSettings({});
    for (int way = 0; way < 2; ++way) {
        // The window of the second pass loads the file again instead of using an object left by
        // the first.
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
        // Shortcuts work only in the active window, so the keys are sent after the activation has
        // arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard.opens, 1);
        EXPECT_EQ(clipboard.text.rfind("Corvalink\r\n=========\r\n\r\nSystem Information:", 0), 0u);
        // Disconnect is grayed without a session.
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
        // The shortcut follows the menu item's state: a grayed Disconnect must not start a
        // disconnect.
        EXPECT_FALSE(w.IsDisconnectPending());
        QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(w.HasEnded());
    });
}

TEST_F(MainDialogTest, ThePollTimerIsStartedAndStoppedFromAnotherThread)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        bool started = false;
        std::thread session([&] {
            // Called from another thread, as the session thread does it. Start only reports that
            // the request was taken; the timer itself belongs to the window's thread.
            started = w.Start(250);
            // A running timer keeps its period.
            w.Start(500);
        });
        // Joined before `started` is read, so the two threads do not use it at the same time.
        session.join();
        EXPECT_TRUE(started);
        // The request reaches the window as an event, so the timer runs only after events have
        // been handled.
        ASSERT_TRUE(WaitFor([&] { return w.IsPollTimerRunning(); }));
        // Lets the second request arrive as well; the period must still be 250 and not 500.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.PollInterval(), 250);
        // Ticks without a session post nothing and show nothing.
        QTest::qWait(300);
        EXPECT_TRUE(boxes.shown.empty());
        bool stopped = false;
        std::thread([&] { stopped = w.Stop(); }).join();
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
            // Plain text keeps Qt from reading a value that comes from the router as markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << id;
        }
        // The menu bar lies above the controls, which keep their places below it.
        const QRect systemGroup =
            w.findChild<QWidget*>(QStringLiteral("control%1").arg(IDC_SYSTEM_GROUP))->geometry();
        // Compares the top of the first group with the lower edge of the menu bar, so neither may
        // cover the other.
        EXPECT_GE(systemGroup.top(), w.MenuBar()->geometry().bottom());
        const QStringList titles = [&] {
            QStringList list;
            for (const QMenu* popup : w.MenuPopups())
                list << popup->title();
            return list;
        }();
        EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Tool", "&Help"}));
        // Separators are actions too in a QMenu, so adding or removing one changes this number.
        EXPECT_EQ(w.TrayPopup()->actions().size(), 15); // items and separators
        w.OnCommand(ID_FILE_EXIT);
    });
}

} // namespace
