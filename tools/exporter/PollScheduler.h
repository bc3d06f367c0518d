#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

// One thread that runs the timed work of every router: the poll ticks of the sessions and the
// waits before a reconnection. Jobs run on that thread one after another, without the
// scheduler's lock held, so a job may add or cancel jobs; each must be short (it posts).
class CPollScheduler
{
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    CPollScheduler();
    ~CPollScheduler();
    CPollScheduler(const CPollScheduler&) = delete;
    CPollScheduler& operator=(const CPollScheduler&) = delete;

    // Runs `job` every `period`, the first time one period from now; returns its id.
    int Repeat(std::chrono::milliseconds period, Job job);
    // Runs `job` once after `delay`; returns its id.
    int Once(std::chrono::milliseconds delay, Job job);
    // The job will not start again (one that is running finishes). Unknown ids are ignored.
    void Cancel(int id);
    // Ends the thread after the job that runs; later Repeat and Once are ignored (they return 0).
    void Halt();

private:
    struct SJob
    {
        Clock::time_point due;
        std::chrono::milliseconds period; // zero for a job that runs once
        std::shared_ptr<const Job> job;   // shared with the run under way, without a copy
    };
    // The queue's order: the earliest first. An entry whose job has gone or is due at another
    // time (a cancelled job, a tick rescheduled) is dropped when it comes up.
    struct SDue
    {
        Clock::time_point due;
        int id;
        bool operator>(const SDue& other) const { return due > other.due; }
    };

    int Add(std::chrono::milliseconds delay, std::chrono::milliseconds period, Job job);
    void Main();
    // The first entry of the queue that is still a job's, or nullptr.
    const SDue* Earliest();

    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<int, SJob> jobs;
    std::priority_queue<SDue, std::vector<SDue>, std::greater<>> queue;
    int lastId = 0;
    bool halted = false;
    std::thread thread;
};
