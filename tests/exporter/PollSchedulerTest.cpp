// The exporter's timers: repeated ticks, single waits, cancelling and halting; the ticks on a
// thread or on a fiber of the sessions' loop.
#include "tools/exporter/PollScheduler.h"

#include "platform/FiberLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(PollSchedulerTest, ARepeatedJobKeepsItsBeatUntilCancelled)
{
    CPollScheduler scheduler;
    std::atomic<int> ticks{0};
    const int id = scheduler.Repeat(20ms, [&] { ++ticks; });
    std::this_thread::sleep_for(210ms);
    scheduler.Cancel(id);
    const int seen = ticks.load();
    // Ten beats of 20 ms fit into 210 ms. The lower bound leaves room for a slow machine, the
    // upper one for an extra tick at the edge.
    EXPECT_GE(seen, 8);
    EXPECT_LE(seen, 11);
    // Three more beats would fit in here if the job were still alive.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(ticks.load(), seen);
}

// A tick held up for ten periods is not made up for with ten at once: a router behind a stall
// gets its next poll a period later, not a burst.
TEST(PollSchedulerTest, AfterAStallTheBeatGoesOnWithoutABurst)
{
    CPollScheduler scheduler;
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> runs;
    std::atomic<bool> stalled{false};
    const int id = scheduler.Repeat(10ms, [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            runs.push_back(std::chrono::steady_clock::now());
        }
        if (!stalled.exchange(true))
            std::this_thread::sleep_for(110ms); // the thread is held for eleven periods
    });
    std::this_thread::sleep_for(200ms);
    scheduler.Cancel(id);
    std::lock_guard<std::mutex> guard(lock);
    // The stalled run and one a period for the 90 ms after it, some fewer on a busy machine;
    // a make-up would add eleven more at once.
    EXPECT_GE(runs.size(), 3u);
    EXPECT_LE(runs.size(), 12u);
}

// Routers that start within one step of the grid are ticked together, each still once a period:
// the first tick is one period after the start at most and less than a step sooner.
TEST(PollSchedulerTest, RepeatedJobsStartedWithinAStepTickTogetherOncePerPeriod)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kStep = 100ms, kPeriod = 200ms;
    CPollScheduler scheduler(nullptr, kStep);
    std::mutex lock;
    std::vector<Clock::time_point> runs[2];
    // Just after a step begins, so that both starts fall in it.
    while (Clock::now().time_since_epoch() % kStep > 5ms)
        std::this_thread::sleep_for(1ms);
    Clock::time_point started[2];
    int ids[2];
    for (int job = 0; job < 2; ++job) {
        if (job == 1)
            std::this_thread::sleep_for(40ms);
        started[job] = Clock::now();
        ids[job] = scheduler.Repeat(kPeriod, [&, job] {
            std::lock_guard<std::mutex> guard(lock);
            runs[job].push_back(Clock::now());
        });
    }
    std::this_thread::sleep_for(1200ms);
    for (const int id : ids)
        scheduler.Cancel(id);
    std::lock_guard<std::mutex> guard(lock);
    for (int job = 0; job < 2; ++job) {
        ASSERT_GE(runs[job].size(), 4u) << job;
        EXPECT_LE(runs[job].size(), 6u) << job;
        EXPECT_GT(runs[job].front() - started[job], kPeriod - kStep) << job;
        EXPECT_LT(runs[job].front() - started[job], kPeriod + 50ms) << job;
        // Once a period on average: no tick lost, none added.
        const auto beat = (runs[job].back() - runs[job].front()) / (runs[job].size() - 1);
        EXPECT_GT(beat, kPeriod - 30ms) << job;
        EXPECT_LT(beat, kPeriod + 30ms) << job;
    }
    // Started 40 ms apart, they run one right after the other, not 40 ms apart.
    const std::size_t both = std::min(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < both; ++i)
        EXPECT_LT(std::chrono::abs(runs[1][i] - runs[0][i]), 20ms) << i;
}

TEST(PollSchedulerTest, AJobOnceRunsOnceAfterItsDelay)
{
    CPollScheduler scheduler;
    std::atomic<int> runs{0};
    scheduler.Once(50ms, [&] { ++runs; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs.load(), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs.load(), 1);
}

TEST(PollSchedulerTest, CancellingTheJobThatIsAwaitedWakesNoOne)
{
    CPollScheduler scheduler;
    std::atomic<int> runs{0};
    // The thread waits for this job's time while it is taken away, then for the next one.
    const int awaited = scheduler.Once(40ms, [&] { runs += 100; });
    std::this_thread::sleep_for(10ms);
    scheduler.Cancel(awaited);
    scheduler.Once(30ms, [&] { ++runs; });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs.load(), 1);
}

TEST(PollSchedulerTest, AJobMayScheduleAnotherAndHaltEndsEverything)
{
    CPollScheduler scheduler;
    std::atomic<int> runs{0};
    // The inner job is scheduled from within a running one, which would hang if the scheduler kept
    // a plain mutex locked while it ran jobs.
    scheduler.Once(1ms, [&] { scheduler.Once(1ms, [&] { ++runs; }); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs.load(), 1);
    scheduler.Repeat(1ms, [&] { ++runs; });
    scheduler.Halt();
    // The repeated job may have ticked before Halt(), so the count is taken afterwards instead of
    // being expected to stay 1.
    const int seen = runs.load();
    EXPECT_EQ(scheduler.Once(0ms, [&] { ++runs; }), 0);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs.load(), seen);
}

// Given the sessions' loop, the ticks run on a fiber of it, the waits on their own thread; both
// keep their times, and a halt ends the fiber so that the loop can stop.
TEST(PollSchedulerTest, OnAFiberLoopTheTicksRunOnAFiberAndTheWaitsOnTheirThread)
{
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    {
        CPollScheduler scheduler(&loop);
        std::atomic<int> ticks{0}, onFiber{0}, waited{0};
        const int id = scheduler.Repeat(20ms, [&] {
            ++ticks;
            onFiber += CFiberLoop::InFiber() ? 1 : 0;
        });
        scheduler.Once(50ms, [&] { waited = CFiberLoop::InFiber() ? -1 : 1; });
        std::this_thread::sleep_for(210ms);
        scheduler.Cancel(id);
        const int seen = ticks.load();
        EXPECT_GE(seen, 8);
        EXPECT_LE(seen, 11);
        EXPECT_EQ(onFiber.load(), seen);
        EXPECT_EQ(waited.load(), 1);
        EXPECT_EQ(loop.Fibers(), 1u);
        scheduler.Halt();
        // The fiber has returned; the loop takes it away at its next turn.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (loop.Fibers() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(loop.Fibers(), 0u);
        EXPECT_EQ(scheduler.Repeat(10ms, [] {}), 0);
    }
    loop.Stop();
}

} // namespace
