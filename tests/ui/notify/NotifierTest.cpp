// Desktop notices through a notification service on a private session bus, and the tray's
// balloon where no service answers.
#include "core/RouterThread.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TempDir.h"
#include "tests/ui/notify/NotifyTestBus.h"
#include "ui/notify/DesktopNotifier.h"
#include "watch/ConnectionNotices.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using std::chrono::seconds;

namespace {

// Sends notices through CDesktopNotifier and checks whether they reach the fake notification
// service or the fake tray. CConnectionNotices turns readings and failures into notices, the
// notifier delivers them, and its Shown signal tells when one was shown and, by its argument,
// whether a service (true) or the tray (false) took it. NotifyAndWait creates its spy before it
// calls Notify, because without a bus the signal comes during that call, and a wait begun
// afterwards would miss it. The last test replaces the session bus address of the whole process
// for its duration.
class NotifierTest : public NotifyBusTest
{
protected:
    // Sends `notice` and waits until it has been shown somewhere.
    void NotifyAndWait(CDesktopNotifier& notifier, const SNotice& notice)
    {
        QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
        notifier.Notify(notice);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(10000)) << notice.summary;
    }
};

} // namespace

TEST_F(NotifierTest, EachEventSendsOneNotificationWithItsSummaryAndBody)
{
    StartService();
    CDesktopNotifier notifier(clientBus, tray);
    CConnectionNotices notices;
    std::vector<SNotice> sent;
    // Waits for each notice to be shown before the next is sent, so the service receives them in
    // the order of sent and numbers them accordingly.
    auto send = [&](std::vector<SNotice> more) {
        for (const SNotice& notice : more) {
            NotifyAndWait(notifier, notice);
            sent.push_back(notice);
        }
    };
    auto sendOne = [&](std::optional<SNotice> notice) {
        if (notice)
            send({*notice});
    };
    // The first readings give no notice; they are what the later ones are compared with. 3725 s is
    // 1 h, 2 min and 5 s, the uptime told when the connection goes down.
    send(notices.OnReadings(Online(3725), seconds(100)));
    send(notices.OnReadings(Offline(), seconds(110)));
    // The connection is 10 s old at 140, so it came up at 130. It was seen down at 110, which
    // makes the 20 s in the notice and not the 30 s between the two readings.
    send(notices.OnReadings(Online(10), seconds(140)));
    // A line rate of "0" counts as the DSL line being down, although the connection itself is
    // online.
    send(notices.OnReadings(Online(20, "0"), seconds(150)));
    send(notices.OnReadings(Online(30), seconds(160)));
    sendOne(notices.OnSessionFailed(CRouterThread::ExitConnectFailed));
    sendOne(notices.OnSessionFailed(CRouterThread::ExitConnectFailed)); // a retry fails again
    sendOne(notices.OnRestartLimit(CConnectionNotices::ELimit::Megabytes, 500));

    // Each takes the place of the one before it about the same thing: "back" that of "down"
    // (the fake service numbers its notices from 1).
    const struct
    {
        const char* summary;
        const char* body;
        uint replaces;
    } expected[] = {
        {"Internet connection down",
         "It was up for 01 hr(s), 02 min(s), 05 sec(s) and carried 1.50 MB down, 0.25 MB up.", 0},
        {"Internet connection back", "It was down for 20 sec(s).", 1},
        {"DSL line down", "The router shows no line rate.", 0},
        {"DSL line up", "Line rates 512 Kbps down, 128 Kbps up.", 3},
        {"Router monitoring interrupted", "Connecting to the router failed.", 0},
        {"Router restarted", "The connection had carried more than 500 MB.", 0},
    };
    ASSERT_EQ(sent.size(), std::size(expected));
    // Both sizes are checked before the loop, which uses one index for both lists. Six notices
    // also mean that the repeated failure gave none.
    ASSERT_EQ(service->Received().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& got = service->Received()[i];
        EXPECT_EQ(got.appName, "Corvalink");
        EXPECT_EQ(got.appIcon, "corvalink");
        // The ids follow the order of arrival: "back" replaces notice 1, and "DSL line up"
        // replaces notice 3, as "back" itself took id 2. A zero stands for a new notice.
        EXPECT_EQ(got.replacesId, expected[i].replaces) << i;
        EXPECT_EQ(got.summary, expected[i].summary);
        EXPECT_EQ(got.body, expected[i].body);
        EXPECT_EQ(got.hints.value("desktop-entry").toString(), "corvalink");
        // The notification specification defines urgency as a byte, so the type is checked as well
        // as the value; an int would travel over D-Bus as another type.
        EXPECT_EQ(got.hints.value("urgency").typeId(), QMetaType::UChar);
        EXPECT_EQ(got.hints.value("urgency").value<uchar>(), 1) << "normal";
        EXPECT_TRUE(got.actions.isEmpty());
        // By the same specification, -1 leaves the display time to the server.
        EXPECT_EQ(got.expireTimeout, -1);
    }
    EXPECT_TRUE(tray.shown.empty());
}

TEST_F(NotifierTest, AFailureThatStopsMonitoringIsCriticalAndTheResumeReplacesIt)
{
    StartService();
    CDesktopNotifier notifier(clientBus, tray);
    CConnectionNotices notices;
    notices.OnReadings(Online(100), seconds(0));
    std::optional<SNotice> failed = notices.OnSessionFailed(CRouterThread::ExitConnectFailed);
    ASSERT_TRUE(failed);
    // The test marks the notice itself; the resume below is left as it was made and goes out with
    // normal urgency.
    failed->critical = true;
    NotifyAndWait(notifier, *failed);
    const std::vector<SNotice> resumed = notices.OnReadings(Online(200), seconds(100));
    ASSERT_EQ(resumed.size(), 1u);
    NotifyAndWait(notifier, resumed[0]);
    ASSERT_EQ(service->Received().size(), 2u);
    EXPECT_EQ(service->Received()[0].hints.value("urgency").value<uchar>(), 2) << "critical";
    EXPECT_EQ(service->Received()[1].summary, "Monitoring resumed");
    // The failure was the first notice on this service and got id 1.
    EXPECT_EQ(service->Received()[1].replacesId, 1u);
    EXPECT_EQ(service->Received()[1].hints.value("urgency").value<uchar>(), 1);
}

TEST_F(NotifierTest, WithNoServiceOnTheBusTheTrayTellsIt)
{
    CDesktopNotifier notifier(clientBus, tray);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("Internet connection down"), QString("It was up for 05 sec(s)."));
    ASSERT_TRUE(shown.wait(10000));
    // takeFirst also empties the spy, so the next wait and check concern the second notice alone.
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), false);
    ASSERT_EQ(tray.shown.size(), 1u);
    EXPECT_EQ(tray.shown[0].title, "Internet connection down");
    EXPECT_EQ(tray.shown[0].body, "It was up for 05 sec(s).");

    // A service that arrives later is used from then on.
    StartService();
    // The same notifier is used again without being told of the service, so it has to look for one
    // anew and not remember the earlier failure.
    notifier.Notify(QString("Internet connection back"), QString("It was down for 05 sec(s)."));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(service->Received().size(), 1u);
    EXPECT_EQ(tray.shown.size(), 1u);
}

TEST_F(NotifierTest, WithoutASessionBusTheTrayTellsItAtOnce)
{
    // No connection was opened under this name, so Qt gives an object that is not connected.
    const QDBusConnection none("corvalink-no-such-connection");
    ASSERT_FALSE(none.isConnected());
    CDesktopNotifier notifier(none, tray);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("DSL line down"), QString("The router shows no line rate."));
    // The count is read without running the event loop: the tray has to be told before Notify
    // returns.
    ASSERT_EQ(shown.count(), 1);
    ASSERT_EQ(tray.shown.size(), 1u);
    EXPECT_EQ(tray.shown[0].title, "DSL line down");
}

TEST_F(NotifierTest, NothingIsSentWhenNotificationsAreOff)
{
    StartService();
    CDesktopNotifier notifier(clientBus, tray);
    notifier.SetEnabled(false);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("Router restarted"), QString("body"));
    EXPECT_FALSE(shown.wait(300));
    EXPECT_TRUE(service->Received().empty());
    EXPECT_TRUE(tray.shown.empty());

    notifier.SetEnabled(true);
    notifier.Notify(QString("Router restarted"), QString("body"));
    ASSERT_TRUE(shown.wait(10000));
    // One notice and not two: the one sent while notifications were off was dropped, not kept for
    // later.
    EXPECT_EQ(service->Received().size(), 1u);
}

namespace {

// The desktop's session bus, for one test: the address a notifier without a bus of its own
// reaches.
class CSessionBusAddress
{
public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    explicit CSessionBusAddress(const std::string& address)
    {
        if (const char* before = std::getenv(kName))
            previous = before;
        ::setenv(kName, address.c_str(), 1);
    }
    // A variable that was not set before is removed again, which differs from leaving it empty;
    // the optional keeps the two cases apart.
    ~CSessionBusAddress()
    {
        if (previous)
            ::setenv(kName, previous->c_str(), 1);
        else
            ::unsetenv(kName);
    }
    CSessionBusAddress(const CSessionBusAddress&) = delete;
    CSessionBusAddress& operator=(const CSessionBusAddress&) = delete;

private:
    static constexpr const char* kName = "DBUS_SESSION_BUS_ADDRESS";
    std::optional<std::string> previous;
};

} // namespace

TEST(NotifierHungBusTest, ASessionBusThatNeverAnswersHoldsNeitherTheWindowNorItsEnd)
{
    CTempDir folder;
    CSilentListener hung(folder.File("bus"));
    ASSERT_TRUE(hung.Listening());
    // Declared before the notifiers, so the address is put back after they are gone.
    const CSessionBusAddress address("unix:path=" + folder.File("bus") + ",guid=0123");
    CFakeTrayMessages tray;
    constexpr int kShortBusWaitMs = 200;
    // Without a connection of its own the notifier opens the session bus itself, and gives up on
    // it after 200 ms.
    auto notifier =
        std::make_unique<CDesktopNotifier>(std::nullopt, tray, nullptr, kShortBusWaitMs);
    QSignalSpy shown(notifier.get(), &CDesktopNotifier::Shown);

    // The window's thread goes on while the bus is tried: its timers still fire.
    notifier->Notify(QString("Internet connection down"), QString("It was up for 05 sec(s)."));
    // A zero timer fires when this thread's event loop turns, which it could not do if Notify
    // blocked on the bus.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerFired; }));
    // Shown may already have come while the timer was awaited, so the count is looked at before
    // waiting.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), false);
    ASSERT_EQ(tray.shown.size(), 1u);
    EXPECT_EQ(tray.shown[0].title, "Internet connection down");
    EXPECT_GE(hung.Connections(), 1);

    // Each notice tries again; one that waits for the bus does not hold the notifier's end.
    auto patient = std::make_unique<CDesktopNotifier>(std::nullopt, tray, nullptr, 600'000);
    const int before = hung.Connections();
    patient->Notify(QString("Internet connection back"), QString("It was down for 05 sec(s)."));
    // Ending the notifier makes sense as a test once its attempt has reached the listener. From
    // there it would wait up to ten minutes, so an end within 2 s shows that the destructor does
    // not sit the wait out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hung.Connections() > before; }));
    const auto ending = std::chrono::steady_clock::now();
    patient.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(2));
}
