/*
 * Keeps timed jobs in a map by id and runs them on one thread, the earliest deadline first. Repeat
 * and Once both go through Add, which wakes the thread to look at the deadlines again. Halt
 * empties the map and joins the thread, and the destructor relies on it.
 */
#include "tools/exporter/PollScheduler.h"

#include <algorithm>

// The thread is the last member, so the lock, the map and the flag it uses are built before Main
// starts.
CPollScheduler::CPollScheduler() : thread([this] { Main(); }) {}

CPollScheduler::~CPollScheduler()
{
    Halt();
}

int CPollScheduler::Repeat(std::chrono::milliseconds period, Job job)
{
    // A zero period would run the job without pause.
    return Add(period, std::max(period, std::chrono::milliseconds(1)), std::move(job));
}

int CPollScheduler::Once(std::chrono::milliseconds delay, Job job)
{
    return Add(delay, std::chrono::milliseconds::zero(), std::move(job));
}

int CPollScheduler::Add(std::chrono::milliseconds delay, std::chrono::milliseconds period, Job job)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (halted)
            return 0;
        id = ++lastId;
        jobs.emplace(id, SJob{Clock::now() + delay, period, std::move(job)});
    }
    changed.notify_one();
    return id;
}

void CPollScheduler::Cancel(int id)
{
    std::lock_guard<std::mutex> guard(lock);
    jobs.erase(id);
}

void CPollScheduler::Halt()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        halted = true;
        jobs.clear();
    }
    changed.notify_one();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void CPollScheduler::Main()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!halted) {
        const auto next =
            std::min_element(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
        if (next == jobs.end()) {
            changed.wait(guard);
            continue;
        }
        const auto now = Clock::now();
        if (next->second.due > now) {
            // A copy: the job may be cancelled while the lock is let go.
            const Clock::time_point due = next->second.due;
            changed.wait_until(guard, due);
            continue;
        }
        // Copied, since erasing the entry, here or by a Cancel from the job itself, would destroy
        // the function while it runs.
        Job job = next->second.job;
        if (next->second.period.count() == 0) {
            jobs.erase(next);
        } else {
            // Ticks keep their beat; one that is late is not made up for.
            next->second.due += next->second.period;
            // With a 100 ms period, a tick due at 1000 and reached at 1250 moves to 1100, which
            // has passed, so the next is due at 1350.
            if (next->second.due <= now)
                next->second.due = now + next->second.period;
        }
        guard.unlock();
        job();
        guard.lock();
    }
}
