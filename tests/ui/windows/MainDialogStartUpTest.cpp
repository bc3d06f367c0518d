// The main window's start-up: first run, a complete settings file, failures, the log-on switch.
#include "tests/ui/windows/MainDialogFixture.h"

namespace main_dialog_test {

// ---- Start-up

TEST_F(MainDialogTest, FirstRunOpensTheSettingsAndCancellingEndsWithoutASession)
{
    MakeWindow();
    bool threadStarted = false;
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
            // The window with the extras off: no notices, no reconnection.
            c.Get<QCheckBox>(IDC_NOTIFICATIONS)->setChecked(false);
            c.Get<QCheckBox>(IDC_AUTO_RECONNECT)->setChecked(false);
            QTest::mouseClick(c.Control(IDC_OK), Qt::LeftButton);
        });
        ASSERT_TRUE(WaitFor([&] { return threadStarted; }));
        // The port is closed: the session fails and says so.
        WaitUntilIdle(w);
        EXPECT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_CONNECT)});
    // The first accepted settings bring the log-on entry in line, and are saved at the end.
    EXPECT_TRUE(CTempDir::Exists(config.File("autostart/Corvalink.desktop")));
    CSettings saved(home.Path());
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

struct SStartFailure
{
    const char* what;
    std::function<void(SFileSettings&)> arrange;
};

TEST_F(MainDialogTest, AFailedStartEndsWithMinusOneAndNoSession)
{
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
        EXPECT_EQ(window->exec(), -1) << failure.what;
        EXPECT_FALSE(threadStarted) << failure.what;
        EXPECT_TRUE(boxes.shown.empty()) << failure.what;
        // A refused tray icon gives the taskbar button back.
        EXPECT_NE(window->windowType(), Qt::Tool) << failure.what;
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
        ASSERT_TRUE(WaitFor([&] { return w.isMinimized(); }));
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
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        EXPECT_TRUE(host.shown);
        EXPECT_EQ(w.windowType(), Qt::Tool);
        EXPECT_TRUE(boxes.shown.empty());
        w.OnCommand(ID_FILE_EXIT);
    });
    // The icon leaves with the window.
    window.reset();
    EXPECT_FALSE(host.shown);
}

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
        file.showSystemTrayIcon = c.trayIcon;
        MakeWindowAtSilentRouter(file, QString::fromLatin1(c.arguments));
        Run([&](CMainDialog& w) {
            EXPECT_TRUE(w.HasSessionThread());
            QTest::qWait(20);
            EXPECT_EQ(w.isVisible(), c.visible) << c.arguments << " tray " << c.trayIcon;
            EXPECT_EQ(w.isMinimized(), c.minimised) << c.arguments << " tray " << c.trayIcon;
            if (!c.visible) {
                // A click on the icon brings the window.
                ASSERT_TRUE(host.Click(mouse::LeftButtonUp));
                EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
                EXPECT_FALSE(w.IsAutoLoadHidden());
            }
            w.OnCommand(ID_FILE_EXIT);
            routerPause.Release();
        });
        EXPECT_TRUE(boxes.shown.empty()) << c.arguments;
        window.reset();
    }
}

TEST_F(MainDialogTest, AnErrorBringsAWindowStartedHiddenOutOfTheTray)
{
    MakeWindowAtSilentRouter(SFileSettings(), QStringLiteral("/AutoLoad"));
    Run([&](CMainDialog& w) {
        QTest::qWait(20);
        ASSERT_FALSE(w.isVisible());
        // The router never answers: the session fails and its message brings the window out.
        routerPause.Release();
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.IsAutoLoadHidden());
        EXPECT_EQ(boxes.shown.front().owner, &w);
        w.OnCommand(ID_FILE_EXIT);
    });
}

// A later start of the program hands over to the running window: it comes up wherever it was.
TEST_F(MainDialogTest, ALaterStartBringsTheWindowUpFromTheTrayOrTheTaskbar)
{
    const SAutoLoadCase cases[] = {
        // Hidden in the tray since the log-on start; minimised on the taskbar without the icon.
        {"/AutoLoad", 1, false, false},
        {"/AutoLoad", 0, true, true},
        // Shown: it stays so.
        {"", 1, true, false},
    };
    for (const SAutoLoadCase& c : cases) {
        SFileSettings file;
        file.showSystemTrayIcon = c.trayIcon;
        MakeWindowAtSilentRouter(file, QString::fromLatin1(c.arguments));
        flights.clear();
        Run([&](CMainDialog& w) {
            QTest::qWait(20);
            ASSERT_EQ(w.isVisible(), c.visible) << c.arguments;
            ASSERT_EQ(w.isMinimized(), c.minimised) << c.arguments;
            EXPECT_TRUE(w.Activate());
            EXPECT_TRUE(WaitFor([&] { return w.isVisible() && !w.isMinimized(); })) << c.arguments;
            EXPECT_FALSE(w.IsAutoLoadHidden());
            // Out of the tray with the flight from the icon, as the tray's show command does.
            EXPECT_EQ(flights.size(), c.visible ? 0u : 1u) << c.arguments;
            // Once the window is closing it no longer takes a later start.
            w.OnCommand(ID_FILE_EXIT);
            EXPECT_FALSE(w.Activate());
            routerPause.Release();
        });
        EXPECT_TRUE(boxes.shown.empty()) << c.arguments;
        window.reset();
    }
}

} // namespace main_dialog_test
