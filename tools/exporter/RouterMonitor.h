#pragma once

#include "core/PollTimer.h"
#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "core/SessionEvents.h"
#include "settings/Settings.h"
#include "tools/exporter/ExporterConfig.h"
#include "tools/exporter/RouterStatus.h"
#include "watch/ReconnectBackoff.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CExporterLog;
class CPollScheduler;

// Watches one router for the exporter: runs its sessions one after another on their own session
// threads, as the main window runs the desktop's, and keeps the latest readings for the
// metrics. It is the sessions' event sink and poll timer; the ticks come from the shared
// scheduler. A failed session is answered with its quit, and after the reconnection wait a new
// session starts. Nothing here waits for the router, so a router that fails holds back no other.
class CRouterMonitor final : public ISessionEvents, public IPollTimer
{
public:
    // Test seam: maps each scheduled reconnection wait to the one taken.
    using WaitShortener = std::function<std::chrono::milliseconds(std::chrono::milliseconds)>;

    CRouterMonitor(const SRouterConfig& config, CPollScheduler& scheduler, CExporterLog& log);
    ~CRouterMonitor();
    CRouterMonitor(const CRouterMonitor&) = delete;
    CRouterMonitor& operator=(const CRouterMonitor&) = delete;

    // Test seams, before StartMonitoring.
    void SetWaitShortener(WaitShortener shortener) { shortenWait = std::move(shortener); }
    void SetDriverPause(CRouterDriver::PauseFunction pause) { models.SetDriverPause(pause); }

    // Starts the first session.
    void StartMonitoring();
    // Ends the session (quit with ExitClosed), cancels a pending reconnection and waits until
    // the session thread is gone.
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

    void StartSession();
    void ScheduleReconnect();
    void CountFailure(int exitCode);
    void Tick();
    void PostPoll(); // with the lock held

    const SRouterConfig config;
    CRouterModels models; // one registry per router: it owns the driver of the current session
    CSettings settings;   // the session's connection settings, never loaded or saved
    CPollScheduler& scheduler;
    CExporterLog& log;
    WaitShortener shortenWait;

    mutable std::mutex lock;
    CRouterThread* thread = nullptr; // the live session, until its quit has been posted
    std::shared_ptr<const CRouterThread::CEndSignal> threadEnd; // of the latest session
    CReconnectBackoff backoff;
    bool stopping = false;
    bool sessionConnected = false; // the current session has delivered readings
    int timerJob = 0;
    int reconnectJob = 0;
    // Polls asked for and not yet answered: the one running and at most one waiting behind it
    // (a tick posted while another waits is dropped).
    int pollsOutstanding = 0;
    Clock::time_point pollStarted;
    std::vector<ReadingsDone> freshWaiters;
    SRouterStatus status;
};
