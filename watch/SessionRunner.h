#pragma once

#include "core/RouterThread.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class CRouterInfo;
class IConnectionValues;
class IDriverFactory;
class IPollTimer;
class IRetrySchedule;
class ISessionEvents;
class ITimerHost;

// Runs the sessions of one router, one session thread after another, for the main window and for
// the exporter alike. It starts each thread and hands it commands, polls it on the host's timers,
// answers a failure with the quit of the same code, keeps the threads told to quit until they
// are gone, and asks the retry schedule when a session has ended. It is called on its host's
// thread only: the session thread's events reach it there through the host (the window's queue,
// or the exporter's lock), so it needs no lock of its own.
class CSessionRunner
{
public:
    // The longest a bounded wait for the ended session threads lasts.
    static constexpr unsigned kThreadEndWaitMs = 1000;

    using ThreadSetup = std::function<void(CRouterThread&)>;

    // How a session's end is to be taken.
    enum class EEnd
    {
        Closed,     // ended by the host's close: nothing more to do
        Retrying,   // a reconnection wait runs
        NotRetried, // the failure is the host's to tell (or the user ended it)
    };

    // What the runner tells its host.
    class IHost
    {
    public:
        // A poll tick while a session runs; `posted` false when the update could not be handed
        // to the thread.
        virtual void OnPollTick(bool posted) = 0;

    protected:
        ~IHost() = default;
    };

    // What every session thread is bound to; the runner owns none of them.
    struct SPartners
    {
        IDriverFactory& models;
        IConnectionValues& connection;
        // Called on the session thread; they hand the events and timer requests to the host's
        // thread, where they come back to this runner.
        ISessionEvents& events;
        IPollTimer& pollTimer;
    };

    CSessionRunner(SPartners partners, ITimerHost& timers, IRetrySchedule& schedule, IHost& host);
    ~CSessionRunner();
    CSessionRunner(const CSessionRunner&) = delete;
    CSessionRunner& operator=(const CSessionRunner&) = delete;

    // Starts a session thread and tells it to connect; false when either fails (a thread that
    // started stays the running one). The threads of earlier sessions have reported their end
    // by now; they are waited for (a while at most), since the new session's driver replaces
    // theirs in the registry.
    bool Start();
    bool HasThread() const { return thread != nullptr; }
    // Tells the running thread to end with `exitCode`; once told, the thread is not the running
    // one any more. False (and the thread still running) when the command was not queued.
    bool TryQuit(int exitCode);
    // The same, repeated until the command is queued.
    void Quit(int exitCode);
    // Queues a command for the running thread; true when it was queued or no thread runs.
    bool Post(bool (CRouterThread::*post)());
    // Waits until every thread that was told to quit is gone: a while at most, or for as long
    // as it takes (a host whose partners go next).
    void WaitForEndedThreads(std::chrono::milliseconds longest);
    void WaitForEndedThreads();

    // Test seam: a call made on every new session thread before its first command.
    void SetThreadSetup(ThreadSetup setup) { threadSetup = std::move(setup); }

    // The thread's timer requests, on the host's thread. A running timer keeps its period.
    void StartPolling(unsigned periodMs);
    void StopPolling();
    bool IsPolling() const { return pollJob != 0; }
    int PollInterval() const { return static_cast<int>(pollPeriodMs); }

    // The thread's events, on the host's thread.
    void OnReadings(const CRouterInfo& readings);
    // The thread asks to be stopped after a failure: true when the running session was told to
    // quit with the failure's code.
    bool OnFailure(int exitCode);
    // A session thread ended with `exitCode`; `closing`: the host is closing.
    EEnd OnThreadEnded(int exitCode, bool closing);

private:
    void OnPollTimer();
    void ForgetEndedThreads();

    SPartners partners;
    ITimerHost& timers;
    IRetrySchedule& schedule;
    IHost& host;
    CRouterThread* thread = nullptr;
    // Threads that were told to quit, until they are gone.
    std::vector<std::shared_ptr<const CRouterThread::CEndSignal>> endedThreads;
    int pollJob = 0;
    unsigned pollPeriodMs = 0;
    ThreadSetup threadSetup;
};
