#pragma once

#include "core/PollTimer.h"
#include "core/RouterModels.h"
#include "core/SessionEvents.h"
#include "settings/ConnectionValues.h"
#include "tools/exporter/ExporterConfig.h"
#include "tools/exporter/RouterStatus.h"
#include "watch/ReconnectWait.h"
#include "watch/SessionRunner.h"
#include "watch/TimerHost.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class CExporterLog;
class CPollScheduler;

// Watches one router for the exporter: its sessions run through the session runner, as the
// main window's do, on the shared scheduler's thread and the session threads; the monitor keeps
// the status that the metrics show. Every call into the runner and the reconnection wait is
// made under the monitor's lock, which the scheduler's jobs take too. Nothing here waits for the
// router, so a router that fails holds back no other.
class CRouterMonitor final : public ISessionEvents,
                             public IPollTimer,
                             private ITimerHost,
                             private CSessionRunner::IHost
{
public:
    // How often a reconnection wait looks at its clock: at its end, as nothing counts it down.
    static constexpr std::chrono::milliseconds kWaitTick = CReconnectBackoff::kLongestWait;

    CRouterMonitor(const SRouterConfig& config, CPollScheduler& scheduler, CExporterLog& log);
    ~CRouterMonitor();
    CRouterMonitor(const CRouterMonitor&) = delete;
    CRouterMonitor& operator=(const CRouterMonitor&) = delete;

    // Test seams, before StartMonitoring: the reconnection waits' clock, looked at every `tick`,
    // and the clock of the drivers' pauses.
    void SetWaitClock(CClock clock, std::chrono::milliseconds tick);
    void SetDriverClock(CClock clock) { models.SetDriverClock(std::move(clock)); }

    // Starts the first session.
    void StartMonitoring();
    // Ends the session (quit with ExitClosed), cancels a pending reconnection and waits until
    // the session threads are gone.
    void StopMonitoring();

    SRouterStatus GetStatus() const;
    const SRouterConfig& Config() const { return config; }

    using ReadingsDone = std::function<void()>;
    // Asks for a poll now; `done` is called once, without the monitor's lock, when the next
    // readings are in or the session fails or ends; at once when no session is logged in.
    void RequestFreshReadings(ReadingsDone done);

    // ISessionEvents, called on the session thread.
    void OnSessionCleared() override;
    void OnHistoryEvent(const CRouterInfo& info) override;
    void OnReadings(const CRouterInfo& info) override;
    void OnFailure(int exitCode) override;
    void OnThreadEnded(int exitCode) override;
    void OnPollStarted() override;

    // IPollTimer, called on the session thread.
    bool Start(unsigned periodMs) override;
    bool Stop() override;

private:
    using Clock = std::chrono::steady_clock;

    // The callers of RequestFreshReadings to be told, taken under the lock and told as the
    // object goes, after the lock's guard declared after it.
    struct SToldWhenGone
    {
        std::vector<ReadingsDone> callers;
        ~SToldWhenGone()
        {
            for (const ReadingsDone& done : callers)
                done();
        }
    };

    // The router's section of the configuration as the session's connection values.
    class CConnection final : public IConnectionValues
    {
    public:
        explicit CConnection(const SRouterConfig& config) : config(config) {}
        SConnection GetConnection() const override;
        int GetTimerInterval() const override { return config.intervalSeconds; }

    private:
        const SRouterConfig& config;
    };

    // ITimerHost: the scheduler's jobs, each run under the lock.
    int Repeat(std::chrono::milliseconds period, Job job) override;
    int Once(std::chrono::milliseconds delay, Job job) override;
    void Cancel(int id) override;
    Job Locked(Job job);

    // CSessionRunner::IHost: a tick that the thread did not take is the next tick's to try.
    void OnPollTick(bool) override {}

    void StartSession();
    void TellEnd(int exitCode, CSessionRunner::EEnd end);
    void CountFailure(int exitCode);

    const SRouterConfig config;
    CConnection connection{config};
    CRouterModels models; // one registry per router: it owns the driver of the current session
    CPollScheduler& scheduler;
    CExporterLog& log;

    mutable std::mutex lock;
    CReconnectWait wait;
    CSessionRunner runner;
    bool stopping = false;
    bool sessionConnected = false;    // the current session has delivered readings
    bool lastFailureTimedOut = false; // the last failure's wait ran out
    // When the poll that runs began, as the session thread told it; none between polls.
    std::optional<Clock::time_point> pollStarted;
    std::vector<ReadingsDone> freshWaiters;
    SRouterStatus status;
};
