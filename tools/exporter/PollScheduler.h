#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

class CFiberLoop;

// The timed work of every router: the poll ticks of the sessions (Repeat) and the waits before
// a reconnection and the like (Once). Jobs of each kind run one after another, without the
// scheduler's lock held, so a job may add or cancel jobs; each must be short (it posts). The
// waits run on a thread of their own. The ticks run there too, or, given a fiber loop, on a
// fiber of it beside the sessions they tick, so that a tick is no hand-over between threads;
// a tick job must then never wait (a post does not).
class CPollScheduler
{
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    explicit CPollScheduler(CFiberLoop* ticksLoop = nullptr);
    ~CPollScheduler();
    CPollScheduler(const CPollScheduler&) = delete;
    CPollScheduler& operator=(const CPollScheduler&) = delete;

    // Runs `job` every `period`, the first time one period from now; returns its id.
    int Repeat(std::chrono::milliseconds period, Job job);
    // Runs `job` once after `delay`; returns its id.
    int Once(std::chrono::milliseconds delay, Job job);
    // The job will not start again (one that is running finishes). Unknown ids are ignored.
    void Cancel(int id);
    // Ends the runners after the jobs that run; later Repeat and Once are ignored (they return
    // 0). Never called from a job.
    void Halt();

private:
    // One line of jobs with its own wait: an eventfd that Add raises for a job due before the
    // one awaited, polled through CFiberLoop::Poll, so the same code waits on a thread and on
    // a fiber.
    class CRunner
    {
    public:
        CRunner();
        ~CRunner();
        // On a thread of its own, or a fiber of `loop`; false when neither could be made.
        bool Start(CFiberLoop* loop);
        int Add(int id, std::chrono::milliseconds delay, std::chrono::milliseconds period, Job job);
        void Cancel(int id);
        void Halt();

    private:
        struct SJob
        {
            Clock::time_point due;
            std::chrono::milliseconds period; // zero for a job that runs once
            std::shared_ptr<const Job> job;   // shared with the run under way, without a copy
        };
        // The queue's order: the earliest first. An entry whose job has gone or is due at
        // another time (a cancelled job, a tick rescheduled) is dropped when it comes up.
        struct SDue
        {
            Clock::time_point due;
            int id;
            bool operator>(const SDue& other) const { return due > other.due; }
        };

        void Main();
        // The first entry of the queue that is still a job's, or nullptr.
        const SDue* Earliest();
        void Wake();
        // Waits until `due` (forever when there is none) or a wake.
        void Wait(const Clock::time_point* due);

        std::mutex lock;
        std::unordered_map<int, SJob> jobs;
        std::priority_queue<SDue, std::vector<SDue>, std::greater<>> queue;
        bool halted = false;
        int wake = -1;
        std::thread thread;
        // Set when Main has returned (for a runner on a fiber, which cannot be joined).
        std::mutex endLock;
        std::condition_variable endChanged;
        bool running = false;
    };

    std::atomic<int> lastId{0};
    CRunner waits;
    CRunner ticks;
};
