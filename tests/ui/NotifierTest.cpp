// Desktop notices through a notification service on a private session bus, and the tray's
// balloon where no service answers.
#include "core/ConnectionNotices.h"
#include "core/RouterThread.h"
#include "tests/support/PrivateDbusDaemon.h"
#include "tests/ui/FakeNotificationService.h"
#include "ui/notify/DesktopNotifier.h"
#include "ui/notify/TrayMessages.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using std::chrono::seconds;

namespace {

struct STrayMessage
{
    QString title;
    QString body;
};

// Keeps the balloons in the order they were asked for, so a test can check their wording and also
// prove that no balloon appeared.
class CFakeTrayMessages : public ITrayMessages
{
public:
    void ShowTrayMessage(const QString& title, const QString& body) override
    {
        shown.push_back({title, body});
    }
    std::vector<STrayMessage> shown;
};

// The one duration fills the first two arguments. The byte counts suit the texts checked later:
// 1572864 / 1048576 gives 1.50 MB and 262144 / 1048576 gives 0.25 MB. A down rate of "0" makes a
// reading that is online but has no line rate.
CRouterInfo Online(int connectionSeconds, const char* downRate = "512")
{
    CRouterInfo info;
    EXPECT_TRUE(info.UpdateOnline(connectionSeconds, connectionSeconds, downRate, "128", "1572864",
                                  "262144", "10.0.0.2", "", "", 86400));
    return info;
}

CRouterInfo Offline()
{
    CRouterInfo info;
    EXPECT_TRUE(info.UpdateOffline("", "", 86400));
    return info;
}

class NotifierTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use both connections
    // without testing them again.
    void SetUp() override
    {
        ASSERT_TRUE(daemon.Running());
        // Qt keeps bus connections by name for the whole process, and connecting under a name
        // already in use returns the old connection. The static counter outlives the fixture, so a
        // later test can't be handed a link to an earlier test's daemon.
        static int serial = 0;
        ++serial;
        serviceName = QString("fake-notifications-%1").arg(serial);
        notifierName = QString("notifier-%1").arg(serial);
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(daemon.Address()), serviceName));
        notifierBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(daemon.Address()), notifierName));
        ASSERT_TRUE(serviceBus->isConnected());
        ASSERT_TRUE(notifierBus->isConnected());
    }

    void TearDown() override
    {
        // The service goes before the connection it was built on. The held connections are dropped
        // before disconnectFromBus, because Qt keeps a link open while a QDBusConnection object
        // still refers to it.
        service.reset();
        serviceBus.reset();
        notifierBus.reset();
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(notifierName);
    }

    // Called by the tests rather than by SetUp, so that a test can begin on a bus where nobody
    // offers notifications.
    void StartService()
    {
        service = std::make_unique<CFakeNotificationService>(*serviceBus);
        ASSERT_TRUE(service->Registered());
    }

    // Sends `notice` and waits until it has been shown somewhere.
    void NotifyAndWait(CDesktopNotifier& notifier, const SNotice& notice)
    {
        // The spy must exist before Notify, since Shown can be emitted during that call. The count
        // is looked at first because wait() reacts only to a further signal and would time out on
        // one that has already come.
        QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
        notifier.Notify(notice);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(10000)) << notice.summary;
    }

    // Declared first and so destroyed last, after the connections and the service that depend on
    // it.
    CPrivateDbusDaemon daemon;
    QString serviceName;
    QString notifierName;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> notifierBus;
    std::unique_ptr<CFakeNotificationService> service;
    CFakeTrayMessages tray;
};

} // namespace

TEST_F(NotifierTest, EachEventSendsOneNotificationWithItsSummaryAndBody)
{
    StartService();
    CDesktopNotifier notifier(*notifierBus, tray);
    CConnectionNotices notices;
    std::vector<SNotice> sent;
    // Waiting for each notice before sending the next fixes the order of arrival, which the
    // comparison by index below relies on.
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
    // The first online reading gives no notice. Its 3725 seconds reappear in the "down" text as 1
    // h 2 min 5 s. The reading at 140 has been connected for 10 s, so the line came back at 130,
    // 20 s after the offline reading at 110.
    send(notices.OnReadings(Online(3725), seconds(100)));
    send(notices.OnReadings(Offline(), seconds(110)));
    send(notices.OnReadings(Online(10), seconds(140)));
    send(notices.OnReadings(Online(20, "0"), seconds(150)));
    send(notices.OnReadings(Online(30), seconds(160)));
    sendOne(notices.OnSessionFailed(CRouterThread::ExitConnectFailed));
    sendOne(notices.OnSessionFailed(CRouterThread::ExitConnectFailed)); // a retry fails again
    sendOne(notices.OnRestartLimit(CConnectionNotices::ELimit::Megabytes, 500));

    const std::pair<const char*, const char*> expected[] = {
        {"Internet connection down",
         "It was up for 01 hr(s), 02 min(s), 05 sec(s) and carried 1.50 MB down, 0.25 MB up."},
        {"Internet connection back", "It was down for 20 sec(s)."},
        {"DSL line down", "The router shows no line rate."},
        {"DSL line up", "Line rates 512 Kbps down, 128 Kbps up."},
        {"Router monitoring interrupted", "Connecting to the router failed."},
        {"Router restarted", "The connection had carried more than 500 MB."},
    };
    // Eight calls give six notices: the first reading and the repeated failure add none. Both
    // sizes are asserted because the loop indexes the received list without a check of its own.
    ASSERT_EQ(sent.size(), std::size(expected));
    ASSERT_EQ(service->Received().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& got = service->Received()[i];
        EXPECT_EQ(got.appName, "Corvalink");
        EXPECT_EQ(got.appIcon, "corvalink");
        // In the desktop notification protocol, 0 replaces no earlier notice and a timeout of -1
        // leaves the duration to the service.
        EXPECT_EQ(got.replacesId, 0u);
        EXPECT_EQ(got.summary, expected[i].first);
        EXPECT_EQ(got.body, expected[i].second);
        EXPECT_TRUE(got.actions.isEmpty());
        EXPECT_EQ(got.expireTimeout, -1);
    }
    EXPECT_TRUE(tray.shown.empty());
}

TEST_F(NotifierTest, WithNoServiceOnTheBusTheTrayTellsIt)
{
    CDesktopNotifier notifier(*notifierBus, tray);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("Internet connection down"), QString("It was up for 05 sec(s)."));
    // The bus itself works here, so the notifier falls back only after its call has failed, and
    // the test has to wait for that.
    ASSERT_TRUE(shown.wait(10000));
    // The signal's argument is true when the service showed the notice and false when the tray
    // did. takeFirst also empties the spy, so the next check reads the second signal.
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), false);
    ASSERT_EQ(tray.shown.size(), 1u);
    EXPECT_EQ(tray.shown[0].title, "Internet connection down");
    EXPECT_EQ(tray.shown[0].body, "It was up for 05 sec(s).");

    // A service that arrives later is used from then on.
    StartService();
    // The same notifier object is used again, which shows that one failed call does not tie it to
    // the tray.
    notifier.Notify(QString("Internet connection back"), QString("It was down for 05 sec(s)."));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(service->Received().size(), 1u);
    EXPECT_EQ(tray.shown.size(), 1u);
}

TEST_F(NotifierTest, WithoutASessionBusTheTrayTellsItAtOnce)
{
    // Naming a connection that was never opened gives a QDBusConnection that is not connected.
    const QDBusConnection none("corvalink-no-such-connection");
    ASSERT_FALSE(none.isConnected());
    CDesktopNotifier notifier(none, tray);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("DSL line down"), QString("The router shows no line rate."));
    // There is no wait here: the signal must have been emitted before Notify returned.
    ASSERT_EQ(shown.count(), 1);
    ASSERT_EQ(tray.shown.size(), 1u);
    EXPECT_EQ(tray.shown[0].title, "DSL line down");
}

TEST_F(NotifierTest, NothingIsSentWhenNotificationsAreOff)
{
    StartService();
    CDesktopNotifier notifier(*notifierBus, tray);
    notifier.SetEnabled(false);
    QSignalSpy shown(&notifier, &CDesktopNotifier::Shown);
    notifier.Notify(QString("Router restarted"), QString("body"));
    // The wait is expected to run out; its 300 ms give a wrongly sent notice time to arrive.
    EXPECT_FALSE(shown.wait(300));
    EXPECT_TRUE(service->Received().empty());
    EXPECT_TRUE(tray.shown.empty());

    notifier.SetEnabled(true);
    notifier.Notify(QString("Router restarted"), QString("body"));
    ASSERT_TRUE(shown.wait(10000));
    // One and not two: the notice refused while switched off was dropped, not held back for later.
    EXPECT_EQ(service->Received().size(), 1u);
}
