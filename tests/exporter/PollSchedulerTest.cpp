// The exporter's one timer thread: repeated ticks, single waits, cancelling and halting.
#include "tools/exporter/PollScheduler.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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

} // namespace
