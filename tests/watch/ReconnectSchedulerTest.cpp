/*
 * Checks which session ends CReconnectScheduler retries and how long it waits before the next
 * attempt. It keeps no clock: the test passes the current time in, so minutes of waiting take no
 * real time. OnSessionEnded starts a wait, which IsDue and SecondsLeft then measure against the
 * time given. The backoff's position and whether the settings have worked outlive a single wait,
 * so the order of calls decides the results.
 */
#include "watch/ReconnectScheduler.h"

#include "core/RouterThread.h"

#include <gtest/gtest.h>

using std::chrono::milliseconds;

namespace {

// The middle of the spread, so that the waits are the schedule itself.
CReconnectScheduler MakeScheduler()
{
    return CReconnectScheduler(CReconnectBackoff([] { return 0.5; }));
}

} // namespace

TEST(ReconnectSchedulerTest, WhichEndsAreTriedAgain)
{
    struct Case
    {
        int exitCode;
        bool settingsWorked;
        bool retried;
    };
    // The settings having worked matters for a refused login, the one code listed with both
    // values. The user's own ends, a failed restart and the code 8 are not retried even then.
    const Case cases[] = {
        {CRouterThread::ExitConnectFailed, false, true},
        {CRouterThread::ExitConnectionLost, false, true},
        {CRouterThread::ExitInitFailed, false, true},
        {CRouterThread::ExitUpdateFailed, false, true},
        {CRouterThread::ExitLoginFailed, true, true},
        {CRouterThread::ExitLoginFailed, false, false},
        {CRouterThread::ExitClosed, true, false},
        {CRouterThread::ExitDisconnected, true, false},
        {CRouterThread::ExitRestartFailed, true, false},
        {8, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReconnectScheduler::IsRetried(c.exitCode, c.settingsWorked), c.retried)
            << c.exitCode << " " << c.settingsWorked;
}

TEST(ReconnectSchedulerTest, TheWaitsFollowTheScheduleAndASuccessStartsItAgain)
{
    CReconnectScheduler scheduler = MakeScheduler();
    // Starts off zero, so that a wait measured from zero instead of from the session's end would
    // show.
    milliseconds now(5'000);
    for (long long wait : {10'000, 20'000, 40'000, 80'000, 160'000, 300'000, 300'000}) {
        ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitConnectFailed, now));
        EXPECT_EQ(scheduler.PendingWait(), milliseconds(wait));
        // The wait is due exactly at its end, not a millisecond before.
        EXPECT_FALSE(scheduler.IsDue(now + milliseconds(wait - 1)));
        EXPECT_TRUE(scheduler.IsDue(now + milliseconds(wait)));
        now += milliseconds(wait);
    }
    scheduler.OnSessionWorked();
    ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitConnectionLost, now));
    EXPECT_EQ(scheduler.PendingWait(), milliseconds(10'000));
}

TEST(ReconnectSchedulerTest, TheCountdownRoundsUpToWholeSeconds)
{
    CReconnectScheduler scheduler = MakeScheduler();
    EXPECT_EQ(scheduler.SecondsLeft(milliseconds(0)), 0);
    ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitUpdateFailed, milliseconds(1'000)));
    // The wait runs from 1'000 to 11'000. At 1'001 there are 9'999 ms left, shown as 10; at 10'999
    // the last millisecond still shows 1. Past the end it stays at 0 and does not go negative.
    const std::pair<long long, int> cases[] = {{1'000, 10}, {1'001, 10}, {1'999, 10}, {2'000, 9},
                                               {10'999, 1}, {11'000, 0}, {20'000, 0}};
    for (const auto& [at, left] : cases)
        EXPECT_EQ(scheduler.SecondsLeft(milliseconds(at)), left) << at;
}

TEST(ReconnectSchedulerTest, ALoginRefusedWithNewSettingsWaitsForTheUser)
{
    CReconnectScheduler scheduler = MakeScheduler();
    EXPECT_FALSE(scheduler.OnSessionEnded(CRouterThread::ExitLoginFailed, milliseconds(0)));
    EXPECT_FALSE(scheduler.IsWaiting());

    scheduler.OnSessionWorked(); // these settings have logged in before: a refusal is passing
    EXPECT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitLoginFailed, milliseconds(0)));

    // New settings have to prove themselves again, so the same refusal is no longer retried. The
    // wait begun above is still pending here, which gives the last check its meaning.
    scheduler.OnSettingsChanged();
    EXPECT_FALSE(scheduler.OnSessionEnded(CRouterThread::ExitLoginFailed, milliseconds(0)));
    EXPECT_FALSE(scheduler.IsWaiting()) << "an end that is not retried ends the wait too";
}

TEST(ReconnectSchedulerTest, ConnectEndsTheWaitAndDisconnectStopsRetrying)
{
    CReconnectScheduler scheduler = MakeScheduler();
    ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitConnectFailed, milliseconds(0)));
    scheduler.ConnectNow();
    EXPECT_FALSE(scheduler.IsWaiting());
    // With no wait pending nothing comes due, however late it is.
    EXPECT_FALSE(scheduler.IsDue(milliseconds(1'000'000)));
    // Connecting at once keeps the schedule: the next failure waits longer.
    ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitConnectFailed, milliseconds(0)));
    EXPECT_EQ(scheduler.PendingWait(), milliseconds(20'000));

    // Unlike ConnectNow, Stop also resets the schedule: the next wait is 10'000, where going on
    // would give 40'000.
    scheduler.Stop();
    EXPECT_FALSE(scheduler.IsWaiting());
    EXPECT_EQ(scheduler.SecondsLeft(milliseconds(0)), 0);
    // A session the user starts afresh begins the schedule again.
    ASSERT_TRUE(scheduler.OnSessionEnded(CRouterThread::ExitConnectFailed, milliseconds(0)));
    EXPECT_EQ(scheduler.PendingWait(), milliseconds(10'000));
}
