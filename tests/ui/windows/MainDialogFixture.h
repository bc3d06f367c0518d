#pragma once

// The main window on real widgets (offscreen), with fakes only for the notification area, the
// clipboard and the message boxes. Each test runs the window's own modal run; a script posted
// into that run plays the user and the session thread.
// The fixture and helpers that the tests of the main window share.

#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "resources/MainDialogTemplate.h"
#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/FakeClipboard.h"
#include "tests/support/ui/FakeTrayHost.h"
#include "ui/app/WindowMessage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/AboutDialog.h"
#include "ui/windows/MainDialog.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/SettingsDialog.h"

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

namespace main_dialog_test {

using namespace dialogs;
using namespace menus;

constexpr int kWatchdogMs = 30000;
constexpr int kWaitMs = 10000;
const std::string kPlaceholder = "-------";
// A real model at a loopback port where nothing listens: each session fails at once.
const char* const kModel = "SAR703";

// The settings file of a window test: no log-on entry, a loopback port where nothing listens,
// the window with the extras off (no notifications, no reconnection; their tests turn them on).
struct SFileSettings : SSettingsValues
{
    SFileSettings()
        : SSettingsValues{.autoLoad = 0,
                          .address = "127.0.0.1:1",
                          .model = kModel,
                          .password = "secret",
                          .username = "admin",
                          .notifications = 0,
                          .autoReconnect = 0}
    {
    }
};

// Readings of a connection: `seconds` online with the given counters.
inline CRouterInfo Readings(std::int64_t down = 1048576, std::int64_t up = 524288,
                            std::int32_t seconds = 100)
{
    CRouterInfo info;
    info.UpdateOnline(seconds, seconds, "512", "256", std::to_string(down), std::to_string(up),
                      "10.0.0.1", "5", "7", 3600);
    return info;
}

// The same connection 10 s later with 10 KiB more each way: current, minimum and maximum
// speeds of 1 KiB/s.
inline CRouterInfo LaterReadings()
{
    CRouterInfo info = Readings();
    info.UpdateOnline(110, 110, "512", "256", "1058816", "534528", "10.0.0.1", "5", "7", 3610);
    return info;
}

// Calls `action` with the modal dialog of type T as soon as one is open.
template <typename T> void WhenModal(std::function<void(T&)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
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
    void Hold()
    {
        std::lock_guard<std::mutex> guard(lock);
        mode = EMode::Held;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (mode == EMode::Held)
                mode = EMode::Fast;
        }
        released.notify_all();
    }
    std::chrono::milliseconds Wait(std::chrono::milliseconds length)
    {
        std::unique_lock<std::mutex> guard(lock);
        released.wait(guard, [this] { return mode != EMode::Held; });
        return mode == EMode::Real ? length : std::chrono::milliseconds(0);
    }

private:
    enum class EMode
    {
        Real,
        Held,
        Fast,
    };
    std::mutex lock;
    std::condition_variable released;
    EMode mode = EMode::Real;
};

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

inline int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

inline QString Text(unsigned id)
{
    return QString::fromLocal8Bit(CStringTable::Get(id));
}

class MainDialogTest : public ::testing::Test
{
protected:
    MainDialogTest()
    {
        // The log-on entry goes to a folder of the test's own.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        tray = std::make_unique<CTrayIcon>(host);
        tray->SetAnimator([this](const QRect& from, const QRect& to) {
            flights.push_back({from, to});
        });
        settings = std::make_unique<CSettings>(home.Path());
        models.SetDriverClock(
            [this](std::chrono::milliseconds length) { return routerPause.Wait(length); });
    }
    ~MainDialogTest() override { routerPause.Release(); }

    // A router that takes the connection and says nothing while the test holds it: the session
    // thread stays in its connect command and the window in its connected state.
    void UseSilentRouter(SFileSettings& s)
    {
        silentRouter =
            std::make_unique<CScriptedServer>(CScriptedServer::Script{CScriptedServer::Hang()});
        s.address = "127.0.0.1:" + std::to_string(silentRouter->Port());
        routerPause.Hold();
    }

    void WriteSettings(const SFileSettings& s)
    {
        CSettings file(home.Path());
        file.Update(s);
        ASSERT_TRUE(file.Save());
    }

    // A window started with `arguments` over `file` on disk, pointed at a silent router.
    CMainDialog& MakeWindowAtSilentRouter(SFileSettings file = SFileSettings(),
                                          const QString& arguments = QString())
    {
        UseSilentRouter(file);
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        return MakeWindow(arguments);
    }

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
        QTimer::singleShot(0, &w, [&w, script] { script(w); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this, &w] {
            ADD_FAILURE() << "the window was still running";
            routerPause.Release();
            w.EndSession();
        });
        watchdog.start(kWatchdogMs);
        return w.exec();
    }

    // The session of a fresh window with a complete settings file fails at once (nothing listens
    // at its address); afterwards the window is idle, as after a disconnect.
    static void WaitUntilIdle(CMainDialog& w)
    {
        ASSERT_TRUE(WaitFor([&w] { return !w.HasSessionThread() && !w.IsDisconnectPending(); }));
    }
    void StartIdle(CMainDialog& w)
    {
        WaitUntilIdle(w);
        ASSERT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_CONNECT)});
        boxes.shown.clear();
        host.calls.clear();
    }

    // Posts what the session thread would, and lets the window handle it.
    static void Deliver(CMainDialog& w, const std::function<void()>& post)
    {
        post();
        QCoreApplication::sendPostedEvents(&w);
        QCoreApplication::processEvents();
    }

    // Puts `mark` on every value label, to tell afterwards which ones the window set again.
    void MarkLabels(const QString& mark) const
    {
        for (int id : kValueLabels)
            window->ValueLabel(id)->setText(mark);
    }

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
        std::vector<const QMenu*> menus{window->TrayPopup()};
        for (const QMenu* popup : window->MenuPopups())
            menus.push_back(popup);
        auto inBoth = [&](int command, bool expected) {
            int found = 0;
            for (const QMenu* menu : menus) {
                if (const QAction* action = FindCommand(*menu, command)) {
                    ++found;
                    EXPECT_EQ(action->isEnabled(), expected) << command;
                }
            }
            EXPECT_EQ(found, 2) << command;
        };
        inBoth(ID_FILE_CONNECT, connect);
        for (int command : {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY, ID_TOOL_RESTART_ROUTER,
                            ID_TOOL_UPDATE_NOW})
            inBoth(command, session);
        inBoth(ID_HELP_ABOUT, dialogs);
        inBoth(ID_TOOL_SETTINGS, dialogs);
        inBoth(ID_FILE_EXIT, true);
        inBoth(ID_EDIT_COPY_ALL, true);
    }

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
        return std::vector<QString>(std::size(kValueLabels), QString::fromStdString(kPlaceholder));
    }

    const CFakeTrayHost::SCall* LastCall(CFakeTrayHost::EOperation operation) const
    {
        for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it) {
            if (it->operation == operation)
                return &*it;
        }
        return nullptr;
    }

    CRouterPause routerPause;
    std::unique_ptr<CScriptedServer> silentRouter;
    CTempDir home;
    CTempDir config;
    CFakeTrayHost host;
    std::unique_ptr<CTrayIcon> tray;
    std::vector<std::pair<QRect, QRect>> flights;
    CRouterModels models;
    std::unique_ptr<CSettings> settings;
    CFakeClipboard clipboard;
    CMessageBoxes::CScopedRecorder boxes;
    std::unique_ptr<CMainDialog> window;
};

} // namespace main_dialog_test
