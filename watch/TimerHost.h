#pragma once

#include <chrono>
#include <functional>

// Where the timed work of a session runner runs: the window's timers on the UI thread, or the
// exporter's scheduler. Every job runs on the host's thread, the one the runner is called on,
// one after another; a job may add and cancel jobs.
class ITimerHost
{
public:
    using Job = std::function<void()>;

    // Runs `job` every `period`, the first time one period from now; its id, never 0.
    virtual int Repeat(std::chrono::milliseconds period, Job job) = 0;
    // Runs `job` once after `delay`; its id, never 0.
    virtual int Once(std::chrono::milliseconds delay, Job job) = 0;
    // The job will not start again. Unknown ids and 0 are ignored.
    virtual void Cancel(int id) = 0;

protected:
    ~ITimerHost() = default;
};
