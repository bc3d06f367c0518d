#include "tools/exporter/PollScheduler.h"

#include <algorithm>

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
    bool earlier = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (halted)
            return 0;
        id = ++lastId;
        const Clock::time_point due = Clock::now() + delay;
        const SDue* first = Earliest();
        // The thread sleeps until the earliest job; only a job before it needs to wake it.
        earlier = first == nullptr || due < first->due;
        jobs.emplace(id, SJob{due, period, std::make_shared<const Job>(std::move(job))});
        queue.push({due, id});
    }
    if (earlier)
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
        queue = {};
    }
    changed.notify_one();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

const CPollScheduler::SDue* CPollScheduler::Earliest()
{
    while (!queue.empty()) {
        const auto found = jobs.find(queue.top().id);
        if (found != jobs.end() && found->second.due == queue.top().due)
            return &queue.top();
        queue.pop();
    }
    return nullptr;
}

void CPollScheduler::Main()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!halted) {
        const SDue* next = Earliest();
        if (next == nullptr) {
            changed.wait(guard);
            continue;
        }
        const auto now = Clock::now();
        if (next->due > now) {
            // A copy: the job may be cancelled while the lock is let go.
            const Clock::time_point due = next->due;
            changed.wait_until(guard, due);
            continue;
        }
        const int id = next->id;
        queue.pop();
        SJob& entry = jobs.at(id);
        const std::shared_ptr<const Job> job = entry.job;
        if (entry.period.count() == 0) {
            jobs.erase(id);
        } else {
            // Ticks keep their beat; one that is late is not made up for.
            entry.due += entry.period;
            if (entry.due <= now)
                entry.due = now + entry.period;
            queue.push({entry.due, id});
        }
        guard.unlock();
        (*job)();
        guard.lock();
    }
}
