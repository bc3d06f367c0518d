#include "tools/exporter/PollScheduler.h"

#include "platform/FiberLoop.h"

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

CPollScheduler::CPollScheduler(CFiberLoop* ticksLoop, std::chrono::milliseconds tickSlot)
    : ticks(tickSlot)
{
    waits.Start(nullptr);
    // Without a fiber the ticks have a thread as the waits do.
    if (ticksLoop == nullptr || !ticks.Start(ticksLoop))
        ticks.Start(nullptr);
}

CPollScheduler::~CPollScheduler()
{
    Halt();
}

int CPollScheduler::Repeat(std::chrono::milliseconds period, Job job)
{
    // A zero period would run the job without pause.
    return ticks.Add(++lastId, period, std::max(period, std::chrono::milliseconds(1)),
                     std::move(job));
}

int CPollScheduler::Once(std::chrono::milliseconds delay, Job job)
{
    return waits.Add(++lastId, delay, std::chrono::milliseconds::zero(), std::move(job));
}

void CPollScheduler::Cancel(int id)
{
    ticks.Cancel(id);
    waits.Cancel(id);
}

void CPollScheduler::Halt()
{
    ticks.Halt();
    waits.Halt();
}

CPollScheduler::CRunner::CRunner(std::chrono::milliseconds slot)
    : slot(slot), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CPollScheduler::CRunner::~CRunner()
{
    Halt();
    if (wake >= 0)
        close(wake);
}

bool CPollScheduler::CRunner::Start(CFiberLoop* loop)
{
    {
        std::lock_guard<std::mutex> guard(endLock);
        running = true;
    }
    const auto main = [this] {
        Main();
        std::lock_guard<std::mutex> guard(endLock);
        running = false;
        endChanged.notify_all();
    };
    if (loop != nullptr && loop->Spawn(main))
        return true;
    if (loop == nullptr) {
        try {
            thread = std::thread(main);
            return true;
        } catch (const std::system_error&) {
        }
    }
    std::lock_guard<std::mutex> guard(endLock);
    running = false;
    return false;
}

int CPollScheduler::CRunner::Add(int id, std::chrono::milliseconds delay,
                                 std::chrono::milliseconds period, Job job)
{
    bool earlier = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (halted)
            return 0;
        // The same time for every job of a step, so that one wake of the runner takes them all.
        const Clock::time_point due = OnGrid(Clock::now() + delay, period);
        const SDue* first = Earliest();
        // The runner sleeps until the earliest job; only a job before it needs to wake it.
        earlier = first == nullptr || due < first->due;
        jobs.emplace(id, SJob{due, period, std::make_shared<const Job>(std::move(job))});
        queue.push({due, id});
    }
    if (earlier)
        Wake();
    return id;
}

void CPollScheduler::CRunner::Cancel(int id)
{
    std::lock_guard<std::mutex> guard(lock);
    jobs.erase(id);
}

void CPollScheduler::CRunner::Halt()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        halted = true;
        jobs.clear();
        queue = {};
    }
    Wake();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    std::unique_lock<std::mutex> guard(endLock);
    endChanged.wait(guard, [this] { return !running; });
}

CPollScheduler::Clock::time_point
CPollScheduler::CRunner::OnGrid(Clock::time_point time, std::chrono::milliseconds period) const
{
    // Rounded down, by less than half a period: a router is never polled later than its
    // period asks.
    const Clock::duration step = std::min(slot, period / 2);
    if (step <= Clock::duration::zero())
        return time;
    return time - time.time_since_epoch() % step;
}

const CPollScheduler::CRunner::SDue* CPollScheduler::CRunner::Earliest()
{
    while (!queue.empty()) {
        const auto found = jobs.find(queue.top().id);
        if (found != jobs.end() && found->second.due == queue.top().due)
            return &queue.top();
        queue.pop();
    }
    return nullptr;
}

void CPollScheduler::CRunner::Wake()
{
    const std::uint64_t one = 1;
    // A full counter still wakes the runner.
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
}

void CPollScheduler::CRunner::Wait(const Clock::time_point* due)
{
    int timeout = -1;
    if (due != nullptr) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
    }
    pollfd woken = {wake, POLLIN, 0};
    if (CFiberLoop::Poll(&woken, 1, timeout) > 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t got = read(wake, &count, sizeof count);
        CFiberLoop::Drained(wake, POLLIN);
    }
}

void CPollScheduler::CRunner::Main()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!halted) {
        const SDue* next = Earliest();
        const auto now = Clock::now();
        if (next == nullptr || next->due > now) {
            // A copy: the job may be cancelled while the lock is let go.
            const Clock::time_point due = next != nullptr ? next->due : now;
            const bool any = next != nullptr;
            guard.unlock();
            Wait(any ? &due : nullptr);
            guard.lock();
            continue;
        }
        const int id = next->id;
        queue.pop();
        SJob& entry = jobs.at(id);
        const std::shared_ptr<const Job> job = entry.job;
        if (entry.period.count() == 0) {
            jobs.erase(id);
        } else {
            // Ticks keep their beat; one that is late is not made up for, and goes back to the
            // grid.
            entry.due += entry.period;
            if (entry.due <= now)
                entry.due = OnGrid(now + entry.period, entry.period);
            queue.push({entry.due, id});
        }
        guard.unlock();
        (*job)();
        guard.lock();
    }
    CFiberLoop::Forget(wake);
}
