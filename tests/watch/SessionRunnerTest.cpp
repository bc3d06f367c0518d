// The session runner and the reconnection wait on a timer host of the test's own, whose jobs run
// when the test says: which jobs are asked for, with what delays, and what the runner makes of a
// session's end.
#include "watch/SessionRunner.h"

#include "core/PollTimer.h"
#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "core/SessionEvents.h"
#include "settings/ConnectionValues.h"
#include "watch/ReconnectWait.h"
#include "watch/TimerHost.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using std::chrono::milliseconds;

namespace {

class CManualTimerHost final : public ITimerHost
{
public:
    struct SJob
    {
        milliseconds delay;
        bool repeats;
        Job job;
    };

    int Repeat(milliseconds period, Job job) override { return Add(period, true, std::move(job)); }
    int Once(milliseconds delay, Job job) override { return Add(delay, false, std::move(job)); }
    void Cancel(int id) override { jobs.erase(id); }

    // Runs the job that is due first (a job once is forgotten before it runs).
    void RunNext()
    {
        ASSERT_FALSE(jobs.empty());
        const auto next = jobs.begin();
        SJob job = next->second;
        if (!job.repeats)
            jobs.erase(next);
        job.job();
    }

    std::map<int, SJob> jobs;
    std::vector<milliseconds> delays; // of every job asked for, in order

private:
    int Add(milliseconds delay, bool repeats, Job job)
    {
        delays.push_back(delay);
        jobs.emplace(++lastId, SJob{delay, repeats, std::move(job)});
        return lastId;
    }

    int lastId = 0;
};

// The runner's partners in one: a schedule that retries or not as told, a host counting the
// ticks, and a thread's sinks that no test here calls (no session thread runs).
class CFixedSchedule final : public IRetrySchedule,
                             public CSessionRunner::IHost,
                             public ISessionEvents,
                             public IPollTimer
{
public:
    void OnSessionWorked(const CRouterInfo&) override { ++worked; }
    bool OnSessionEnded(int exitCode) override
    {
        ended.push_back(exitCode);
        return retries;
    }
    void OnPollTick(bool) override { ++ticks; }
    void OnSessionCleared() override {}
    void OnHistoryEvent(const CRouterInfo&) override {}
    void OnReadings(const CRouterInfo&) override {}
    void OnFailure(int) override {}
    void OnThreadEnded(int) override {}
    bool Start(unsigned) override { return true; }
    bool Stop() override { return true; }

    bool retries = false;
    int ticks = 0;
    int worked = 0;
    std::vector<int> ended;
};

class CNoConnection final : public IConnectionValues
{
public:
    SConnection GetConnection() const override { return {}; }
    int GetTimerInterval() const override { return 1; }
};

} // namespace

class SessionRunnerTest : public ::testing::Test
{
protected:
    CRouterModels models;
    CNoConnection connection;
    CManualTimerHost timers;
    CFixedSchedule schedule;
    CSessionRunner runner{{models, connection, schedule, schedule}, timers, schedule, schedule};
};

TEST_F(SessionRunnerTest, ASessionsEndIsAClosedOneOrTheSchedulesToTell)
{
    struct SCase
    {
        int exitCode;
        bool closing;
        bool retries;
        CSessionRunner::EEnd end;
        bool asked;
    } cases[] = {
        {CRouterThread::ExitClosed, false, true, CSessionRunner::EEnd::Closed, false},
        {CRouterThread::ExitConnectFailed, true, true, CSessionRunner::EEnd::Closed, false},
        {CRouterThread::ExitConnectFailed, false, true, CSessionRunner::EEnd::Retrying, true},
        {CRouterThread::ExitLoginFailed, false, false, CSessionRunner::EEnd::NotRetried, true},
        {CRouterThread::ExitDisconnected, false, false, CSessionRunner::EEnd::NotRetried, true},
    };
    for (const SCase& c : cases) {
        schedule.ended.clear();
        schedule.retries = c.retries;
        EXPECT_EQ(runner.OnThreadEnded(c.exitCode, c.closing), c.end) << c.exitCode;
        EXPECT_EQ(schedule.ended, c.asked ? std::vector<int>{c.exitCode} : std::vector<int>{})
            << c.exitCode;
        // No session runs: a failure has nothing to quit.
        EXPECT_FALSE(runner.OnFailure(c.exitCode));
    }
}

TEST_F(SessionRunnerTest, ThePollTimerIsOneJobThatKeepsItsPeriodUntilStopped)
{
    runner.StartPolling(10'000);
    runner.StartPolling(500); // a running timer keeps its period
    ASSERT_EQ(timers.jobs.size(), 1u);
    EXPECT_EQ(timers.jobs.begin()->second.delay, milliseconds(10'000));
    EXPECT_TRUE(timers.jobs.begin()->second.repeats);
    EXPECT_TRUE(runner.IsPolling());
    EXPECT_EQ(runner.PollInterval(), 10'000);
    // Without a session a tick posts nothing and tells nothing.
    timers.RunNext();
    EXPECT_EQ(schedule.ticks, 0);
    runner.StopPolling();
    EXPECT_TRUE(timers.jobs.empty());
    EXPECT_FALSE(runner.IsPolling());
}

// The wait looks at its clock every tick, and at the end of the wait when that comes first: the
// window's countdown looks five times a second, the exporter once per wait.
TEST(ReconnectWaitTest, TheWaitLooksEveryTickOrAtItsEnd)
{
    for (const milliseconds tick : {milliseconds(200), milliseconds(300'000)}) {
        CManualTimerHost timers;
        milliseconds now{1'000'000};
        int due = 0;
        std::vector<int> told;
        CReconnectWait wait(timers, [&] { return now; }, CReconnectBackoff([] { return 0.5; }),
                            tick, {[&](int left) { told.push_back(left); }, [&] { ++due; }});
        ASSERT_TRUE(wait.OnSessionEnded(CRouterThread::ExitConnectFailed));
        EXPECT_EQ(told, std::vector<int>{10});
        ASSERT_EQ(timers.jobs.size(), 1u);
        EXPECT_EQ(timers.jobs.begin()->second.delay, std::min(tick, milliseconds(10'000)));
        while (due == 0 && !timers.jobs.empty()) {
            now += timers.jobs.begin()->second.delay;
            timers.RunNext();
        }
        EXPECT_EQ(due, 1);
        EXPECT_TRUE(timers.jobs.empty());
        EXPECT_FALSE(wait.IsWaiting());
        EXPECT_EQ(timers.delays.size(), tick < milliseconds(10'000) ? 50u : 1u);
    }
}

TEST(ReconnectWaitTest, ALoginRefusedBeforeAnyReadingIsNotWaitedFor)
{
    CManualTimerHost timers;
    CReconnectWait wait(timers, [] { return milliseconds(0); }, CReconnectBackoff(),
                        milliseconds(200), {});
    EXPECT_FALSE(wait.OnSessionEnded(CRouterThread::ExitLoginFailed));
    EXPECT_TRUE(timers.jobs.empty());
    wait.OnSessionWorked();
    EXPECT_TRUE(wait.OnSessionEnded(CRouterThread::ExitLoginFailed));
    wait.Stop();
    EXPECT_TRUE(timers.jobs.empty());
}
