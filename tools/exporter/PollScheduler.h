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
//
// A repeated job's first run is put on a grid of kTickSlot steps (of half its period, if
// shorter) of the steady clock, and its period keeps it there: the ticks of routers that started
// within one step run together, their sessions send together and their answers come back
// together, so the loop takes them in a few wake-ups rather than a few for each router. Every
// job still runs once a period; only its phase is rounded down, by less than a step, so the
// first run comes that much sooner, never later.
class CPollScheduler
{
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    static constexpr std::chrono::milliseconds kTickSlot{1000};

    // `tickSlot`, a test seam: another grid for the repeated jobs' phases.
    explicit CPollScheduler(CFiberLoop* ticksLoop = nullptr,
                            std::chrono::milliseconds tickSlot = kTickSlot);
    ~CPollScheduler();
    CPollScheduler(const CPollScheduler&) = delete;
    CPollScheduler& operator=(const CPollScheduler&) = delete;

    // Runs `job` every `period`, the first time one period from now rounded down to the grid;
    // returns its id.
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
        // `slot`: the grid of the repeated jobs' times; zero for none.
        explicit CRunner(std::chrono::milliseconds slot);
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
        // `time`, or for a repeated job the last step of the grid at or before it.
        Clock::time_point OnGrid(Clock::time_point time, std::chrono::milliseconds period) const;
        // The first entry of the queue that is still a job's, or nullptr.
        const SDue* Earliest();
        void Wake();
        // Waits until `due` (forever when there is none) or a wake.
        void Wait(const Clock::time_point* due);

        const std::chrono::milliseconds slot;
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
    CRunner waits{std::chrono::milliseconds::zero()};
    CRunner ticks;
};
