// What the main window learns from the session watch: notices on a private session bus, the
// reconnection wait on a clock of the test's own, and the tray tip's state line.
#include "ui/notify/SessionWatch.h"

#include "core/RouterThread.h"
#include "tests/ui/notify/NotifyTestBus.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using std::chrono::milliseconds;
using EEndAction = CSessionWatch::EEndAction;

namespace {

// Runs a watch against the fake notification server on a private bus, with its clock in `now` and
// its random factor fixed at 0.5, so that the first wait is 10 s and the second 20 s.
class SessionWatchTest : public NotifyBusTest
{
protected:
    void SetUp() override
    {
        // The base asserts that both connections are up; the service registers on one of them, and
        // the watch gets the other.
        NotifyBusTest::SetUp();
        StartService();
        watch = std::make_unique<CSessionWatch>(
            clientBus, tray, [this] { return now; }, CReconnectBackoff([] { return 0.5; }), 1);
    }

    // Ends the watch while the clock, the bus and the tray it was given still exist.
    void TearDown() override { watch.reset(); }

    // Waits until the service holds `count` notices; then a moment more, so that one too many
    // would show.
    void ExpectNotices(std::size_t count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->Received().size() >= count; }, 10000));
        QTest::qWait(50);
        EXPECT_EQ(service->Received().size(), count);
    }

    // Moves the clock, then runs the event loop for a moment so that the ticker can act on it. It
    // does not check that a tick came.
    void WaitUntil(long long at)
    {
        now = milliseconds(at);
        QTest::qWait(20);
    }

    // A wait begun before the clock moves ends at 110'000.
    milliseconds now{100'000};
    std::unique_ptr<CSessionWatch> watch;
};

// Replaces just the two current speeds, the figures that the connected state line shows.
SDisplayTexts Speeds()
{
    SDisplayTexts texts = PlaceholderDisplayTexts();
    texts.currentDownText = "40.1 KB/s";
    texts.currentUpText = "4.0 KB/s";
    return texts;
}

} // namespace

TEST_F(SessionWatchTest, WithBothOffTheWindowDoesAsItAlwaysDid)
{
    watch->SetNotifications(false);
    watch->SetAutoReconnect(false);
    QSignalSpy countdown(watch.get(), &CSessionWatch::Countdown);
    watch->OnReadings(Online(3725));
    watch->OnReadings(Offline());
    const int failures[] = {CRouterThread::ExitLoginFailed,    CRouterThread::ExitConnectFailed,
                            CRouterThread::ExitConnectionLost, CRouterThread::ExitInitFailed,
                            CRouterThread::ExitRestartFailed,  CRouterThread::ExitUpdateFailed};
    // With both features off the answer must not depend on the window being hidden, so each code
    // is tried both ways.
    for (int code : failures) {
        for (bool hidden : {false, true})
            EXPECT_EQ(watch->OnSessionEnded(code, hidden), EEndAction::ShowMessage) << code;
    }
    // An end that the user asked for, or that closes the program, is no failure: nothing is shown,
    // even with the features off.
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitDisconnected, true), EEndAction::Nothing);
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitClosed, true), EEndAction::Nothing);
    watch->OnRestartLimit(CConnectionNotices::ELimit::Hours, 24);
    EXPECT_EQ(watch->StateLine(Speeds()), "");
    // This is 900 s after the start, far beyond a first wait of 10 s, so one started by mistake
    // would have shown itself by now.
    WaitUntil(1'000'000);
    EXPECT_EQ(countdown.count(), 0);
    ExpectNotices(0);
    EXPECT_TRUE(tray.shown.empty());
}

TEST_F(SessionWatchTest, AFailedSessionIsToldOnceAndTriedAgainOnTheSchedule)
{
    QSignalSpy countdown(watch.get(), &CSessionWatch::Countdown);
    QSignalSpy due(watch.get(), &CSessionWatch::ReconnectDue);
    watch->OnReadings(Online(3725));
    EXPECT_EQ(watch->StateLine(Speeds()), "Connected, 40.1 KB/s down, 4.0 KB/s up");

    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectionLost, false),
              EEndAction::Reconnecting);
    ASSERT_EQ(countdown.count(), 1);
    EXPECT_EQ(countdown.takeFirst().at(0).toInt(), 10);
    EXPECT_EQ(watch->StateLine(Speeds()), "Reconnecting in 10 s");
    // Five of the ten seconds have gone.
    WaitUntil(105'000);
    EXPECT_EQ(watch->StateLine(Speeds()), "Reconnecting in 5 s");
    EXPECT_EQ(due.count(), 0);
    // Set directly and then waited for by signal, because the end of the wait must really be seen
    // before the next failure is reported.
    now = milliseconds(110'000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return due.count() == 1; }, 5000));

    // The router is still away: the next wait is twice as long, and nothing new is told.
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectFailed, true),
              EEndAction::Reconnecting);
    // The second wait starts at 110'000 and so would end at 130'000.
    EXPECT_EQ(watch->StateLine(Speeds()), "Reconnecting in 20 s");
    // Two failures, one notice: the second belongs to an interruption already told.
    ExpectNotices(1);
    EXPECT_EQ(service->Received()[0].summary, "Router monitoring interrupted");
    EXPECT_EQ(service->Received()[0].body, "Connection reset by peer.");

    // Connect during the wait connects at once: the wait ends without a reconnect of its own.
    watch->OnConnect();
    EXPECT_FALSE(watch->IsReconnecting());
    // Well past 130'000, so a wait still running would have raised the count to 2.
    WaitUntil(200'000);
    EXPECT_EQ(due.count(), 1);
}

TEST_F(SessionWatchTest, DisconnectDuringAWaitStopsRetrying)
{
    QSignalSpy due(watch.get(), &CSessionWatch::ReconnectDue);
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectFailed, false),
              EEndAction::Reconnecting);
    watch->OnDisconnect();
    EXPECT_FALSE(watch->IsReconnecting());
    EXPECT_EQ(watch->StateLine(Speeds()), "Disconnected");
    WaitUntil(1'000'000);
    EXPECT_EQ(due.count(), 0);
    // Told again after the user's stop.
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectFailed, false),
              EEndAction::Reconnecting);
    // One notice for each failure. Without the disconnect between them the second would be silent,
    // as in a running series of retries.
    ExpectNotices(2);
}

TEST_F(SessionWatchTest, TurningReconnectionOffDuringAWaitEndsIt)
{
    QSignalSpy countdown(watch.get(), &CSessionWatch::Countdown);
    QSignalSpy due(watch.get(), &CSessionWatch::ReconnectDue);
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectionLost, false),
              EEndAction::Reconnecting);
    // Leaves 7 s of the wait, so it is switched off while truly running.
    WaitUntil(103'000);
    watch->SetAutoReconnect(false);
    EXPECT_FALSE(watch->IsReconnecting());
    EXPECT_EQ(watch->StateLine(Speeds()), "Disconnected");
    // Drops the figures told before the switch; what counts is that none follow.
    countdown.clear();
    WaitUntil(1'000'000);
    EXPECT_EQ(due.count(), 0);
    EXPECT_EQ(countdown.count(), 0);
}

TEST_F(SessionWatchTest, ALoginRefusedWithNewSettingsIsShownAsAlways)
{
    // No reading has come yet, so these settings are unproven, and retrying a wrong password would
    // not help: the user gets the message even though reconnection is on.
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitLoginFailed, true), EEndAction::ShowMessage);
    EXPECT_FALSE(watch->IsReconnecting());
    watch->OnReadings(Online(10)); // these settings worked
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitLoginFailed, true),
              EEndAction::Reconnecting);
    // Takes back the proof that the reading gave, so the same refusal is shown again instead of
    // retried.
    watch->OnSettingsChanged();
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitLoginFailed, true), EEndAction::ShowMessage);
    // Only the middle refusal, the one that is retried, sends a notice; the two shown as messages
    // do not.
    ExpectNotices(1);
    EXPECT_EQ(service->Received()[0].body, "Invalid username/password.");
}

TEST_F(SessionWatchTest, WithoutReconnectionAHiddenWindowIsToldByANotice)
{
    watch->SetAutoReconnect(false);
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitConnectionLost, false),
              EEndAction::ShowMessage);
    // The window is hidden, so a notice takes the place of the message box.
    EXPECT_EQ(watch->OnSessionEnded(CRouterThread::ExitUpdateFailed, true), EEndAction::Notified);
    EXPECT_FALSE(watch->IsReconnecting());
    ExpectNotices(1);
    EXPECT_EQ(service->Received()[0].body, "Retrieving the router information failed.");
    EXPECT_EQ(watch->StateLine(Speeds()), "Disconnected");
}

TEST_F(SessionWatchTest, ReadingsAreToldAsTheyChangeOnlyWhileNotificationsAreOn)
{
    watch->OnReadings(Online(3725));
    watch->SetNotifications(false);
    watch->OnReadings(Offline()); // the link went down while notifications were off
    watch->SetNotifications(true);
    // The watch followed the change while notifications were off, so this reading repeats a known
    // state and sends nothing. The one notice counted below is the restart's.
    watch->OnReadings(Offline());
    EXPECT_EQ(watch->StateLine(Speeds()), "Disconnected");
    watch->OnRestartLimit(CConnectionNotices::ELimit::Megabytes, 500);
    ExpectNotices(1);
    EXPECT_EQ(service->Received()[0].summary, "Router restarted");

    now += milliseconds(30'000);
    watch->OnReadings(Online(10));
    ExpectNotices(2);
    EXPECT_EQ(service->Received()[1].summary, "Internet connection back");
    // The link was seen down at 100'000. At 130'000 it reports being up for 10 s, so it came back
    // at 120'000, which makes 20 s and not the 30 s between the readings.
    EXPECT_EQ(service->Received()[1].body, "It was down for 20 sec(s).");
    watch->OnSessionCleared();
    EXPECT_EQ(watch->StateLine(Speeds()), "Disconnected");
}
