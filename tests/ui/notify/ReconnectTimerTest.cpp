// The reconnection wait on the window's thread, its clock in the test's hands.
#include "ui/notify/ReconnectTimer.h"

#include "core/RouterThread.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using std::chrono::milliseconds;

namespace {

// The timer takes its time from `now`, so a wait of many seconds passes by assigning a number, and
// only its ticker needs real time. The back-off's random source is pinned to 0.5, which makes the
// waits exactly 10 s, then 20 s.
class ReconnectTimerTest : public ::testing::Test
{
protected:
    // Moves the clock to `at` and lets the timer look at it (while a wait runs).
    void AdvanceTo(long long at)
    {
        now = milliseconds(at);
        // Taken after the clock has moved, so a read above this count has seen the new time.
        const int before = clockReads;
        if (timer.IsWaiting())
            ASSERT_TRUE(QTest::qWaitFor([&] { return clockReads > before; }, 5000));
        else
            QTest::qWait(5);
    }

    // No wait runs: the clock is no longer read, and nothing is counted down.
    void ExpectIdle()
    {
        // Starting a wait emits a figure at once; without this it would be counted below.
        countdown.clear();
        const int before = clockReads;
        QTest::qWait(20);
        EXPECT_EQ(clockReads, before) << "the ticker still runs";
        EXPECT_EQ(countdown.count(), 0);
    }

    milliseconds Clock()
    {
        ++clockReads;
        return now;
    }

    milliseconds now{1'000};
    // The timer's clock function uses this and `now`, so both are declared ahead of `timer`; the
    // spies attach to the timer and come after it.
    int clockReads = 0;
    CReconnectTimer timer{[this] { return Clock(); }, CReconnectBackoff([] { return 0.5; }), 1};
    QSignalSpy countdown{&timer, &CReconnectTimer::Countdown};
    QSignalSpy due{&timer, &CReconnectTimer::Due};
};

// Hands out the figures since the last call and empties the spy, so each check sees only what its
// own step emitted.
std::vector<int> Figures(QSignalSpy& spy)
{
    std::vector<int> figures;
    for (const QList<QVariant>& call : spy)
        figures.push_back(call.at(0).toInt());
    spy.clear();
    return figures;
}

} // namespace

TEST_F(ReconnectTimerTest, CountsTheWaitDownAndSaysWhenToConnect)
{
    ASSERT_TRUE(timer.OnSessionEnded(CRouterThread::ExitConnectionLost));
    EXPECT_EQ(Figures(countdown), std::vector<int>{10}) << "told at once";
    AdvanceTo(1'500);
    // The wait began at 1'000 and ends at 11'000. At 1'500 there are 9.5 s left, which round up to
    // the 10 already told, so nothing is emitted.
    EXPECT_TRUE(Figures(countdown).empty()) << "still 10 s, rounded up";
    AdvanceTo(2'000);
    // One millisecond is left, which rounds up to 1. The clock jumped over the seconds between, so
    // their figures are not made up for.
    AdvanceTo(10'999);
    EXPECT_EQ(Figures(countdown), (std::vector<int>{9, 1}));
    EXPECT_EQ(due.count(), 0);
    AdvanceTo(11'000);
    EXPECT_EQ(due.count(), 1);
    EXPECT_FALSE(timer.IsWaiting());

    // The next failure waits twice as long.
    ASSERT_TRUE(timer.OnSessionEnded(CRouterThread::ExitConnectFailed));
    EXPECT_EQ(timer.PendingWait(), milliseconds(20'000));
    EXPECT_EQ(Figures(countdown), std::vector<int>{20});
    EXPECT_TRUE(timer.IsWaiting());
    // The second wait began at 11'000 and ends at 31'000.
    AdvanceTo(30'999);
    EXPECT_EQ(Figures(countdown), std::vector<int>{1});
    AdvanceTo(31'000);
    EXPECT_EQ(due.count(), 2);
}

TEST_F(ReconnectTimerTest, ConnectAndDisconnectEndTheWaitWithoutAReconnect)
{
    ASSERT_TRUE(timer.OnSessionEnded(CRouterThread::ExitUpdateFailed));
    timer.ConnectNow();
    ExpectIdle();
    AdvanceTo(60'000);
    EXPECT_EQ(due.count(), 0);
    EXPECT_FALSE(timer.IsWaiting());

    ASSERT_TRUE(timer.OnSessionEnded(CRouterThread::ExitUpdateFailed));
    // ConnectNow ended the first wait but did not set the schedule back, so this one is the second
    // step.
    EXPECT_EQ(timer.PendingWait(), milliseconds(20'000));
    timer.Stop();
    ExpectIdle();
    AdvanceTo(600'000);
    EXPECT_EQ(due.count(), 0);
    EXPECT_EQ(timer.SecondsLeft(), 0);
}

TEST_F(ReconnectTimerTest, AnEndThatIsNotRetriedStartsNoWait)
{
    EXPECT_FALSE(timer.OnSessionEnded(CRouterThread::ExitLoginFailed));
    EXPECT_FALSE(timer.OnSessionEnded(CRouterThread::ExitDisconnected));
    AdvanceTo(600'000);
    EXPECT_EQ(countdown.count(), 0);
    EXPECT_EQ(due.count(), 0);

    // A refused login is retried only once a session has worked.
    timer.OnSessionWorked();
    EXPECT_TRUE(timer.OnSessionEnded(CRouterThread::ExitLoginFailed));
}
