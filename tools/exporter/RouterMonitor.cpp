/*
 * Runs the polling sessions of one router and keeps the status that its metrics are made from.
 * Session threads report readings, failures and their own end; those handlers take the lock,
 * update the status and pass the event to the runner, and the reconnection wait is given
 * StartSession to call for another try. StartSession, TellEnd and CountFailure expect the lock to
 * be held and must not take it, as std::mutex is not recursive. Callers waiting for fresh readings
 * are taken out under the lock but called after its release.
 */
#include "tools/exporter/RouterMonitor.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/PollScheduler.h"

#include <cstdio>

namespace {

double Seconds(std::chrono::duration<double> duration)
{
    return duration.count();
}

std::string SecondsText(std::chrono::milliseconds wait)
{
    char text[32];
    // One decimal is shown: 2500 ms gives "2.5 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

} // namespace

IConnectionValues::SConnection CRouterMonitor::CConnection::GetConnection() const
{
    return {.model = config.model,
            .address = config.address,
            .username = config.username,
            .password = config.password,
            .timerInterval = config.intervalSeconds};
}

// Members are built in the header's order, so config, connection, models and wait exist before the
// runner is handed them. Moving runner above wait in the class would break that.
CRouterMonitor::CRouterMonitor(const SRouterConfig& config, CPollScheduler& scheduler,
                               CExporterLog& log)
    : config(config), scheduler(scheduler), log(log),
      wait(*this, CClock(), CReconnectBackoff(), kWaitTick, {{}, [this] { StartSession(); }}),
      runner({models, connection, *this, *this}, *this, wait, *this)
{
    status.name = config.name;
    status.model = config.model;
}

CRouterMonitor::~CRouterMonitor()
{
    // Session threads report into this object, so they must be gone before its members are
    // destroyed.
    StopMonitoring();
}

void CRouterMonitor::SetWaitClock(CClock clock, std::chrono::milliseconds tick)
{
    std::lock_guard<std::mutex> guard(lock);
    wait.SetClock(std::move(clock), tick);
}

void CRouterMonitor::StartMonitoring()
{
    std::lock_guard<std::mutex> guard(lock);
    StartSession();
}

void CRouterMonitor::StopMonitoring()
{
    // Lives until the function returns, so these callers are told last, after the threads have
    // ended and without the lock.
    SToldWhenGone told;
    {
        std::lock_guard<std::mutex> guard(lock);
        told.callers.swap(freshWaiters);
        // A reconnection job may already be blocked on the lock; when it gets in, StartSession
        // finds this set and starts nothing.
        stopping = true;
        wait.Stop();
        runner.Quit(CRouterThread::ExitClosed);
    }
    // Without the lock: the ending threads still report. Nothing starts a thread any more.
    runner.WaitForEndedThreads();
}

SRouterStatus CRouterMonitor::GetStatus() const
{
    std::lock_guard<std::mutex> guard(lock);
    return status;
}

// Under the lock.
void CRouterMonitor::StartSession()
{
    if (stopping)
        return;
    // Lets the first readings of the new session be logged as a connection, once.
    sessionConnected = false;
    if (runner.Start())
        return;
    // Start can refuse while a thread is still there. That thread is asked to connect instead, and
    // nothing is counted as failed.
    if (runner.HasThread()) {
        while (!runner.Post(&CRouterThread::PostConnect)) {
        }
        return;
    }
    // No thread: as a session whose connect failed.
    CountFailure(CRouterThread::ExitConnectFailed);
    // The argument is evaluated first, so OnThreadEnded has run before TellEnd reads the pending
    // wait for its log line.
    TellEnd(CRouterThread::ExitConnectFailed,
            runner.OnThreadEnded(CRouterThread::ExitConnectFailed, stopping));
}

void CRouterMonitor::TellEnd(int exitCode, CSessionRunner::EEnd end)
{
    switch (end) {
    case CSessionRunner::EEnd::Retrying:
        log.WriteRouter(config.name, CStringTable::Get(strings::IDS_EXPORTER_RECONNECTING) + " " +
                                         SecondsText(wait.PendingWait()));
        break;
    case CSessionRunner::EEnd::NotRetried:
        // A refused login whose settings never worked needs the user; the failure was logged.
        if (exitCode == CRouterThread::ExitLoginFailed)
            log.WriteRouter(config.name, CStringTable::Get(strings::IDS_EXPORTER_NOT_RETRIED));
        break;
    case CSessionRunner::EEnd::Closed:
        break;
    }
}

void CRouterMonitor::CountFailure(int exitCode)
{
    // The driver of the session that failed lives on until the next session creates another.
    const CRouterDriver* driver = models.LastDriver();
    // Kept after this call because OnThreadEnded reads it to tell a hung login from a refused one.
    // Without a driver the failure counts as not timed out.
    lastFailureTimedOut = driver != nullptr && driver->LastWaitTimedOut();
    const SFailureReason* reason = FindFailureReason(exitCode, lastFailureTimedOut);
    std::string text = CStringTable::Get(strings::IDS_EXPORTER_FAILED);
    if (reason == nullptr) {
        // An exit code without a listed reason is logged by number but raises no counter.
        text += " exit code " + std::to_string(exitCode);
    } else {
        // The reason points into kFailureReasons, so the subtraction gives its index: the third
        // entry raises failures[2]. Both arrays must keep the same order.
        ++status.failures[static_cast<std::size_t>(reason - kFailureReasons)];
        text += " " + CStringTable::Get(reason->messageId) + " (" + reason->label + ")";
    }
    log.WriteRouter(config.name, text);
}

// ISessionEvents.

void CRouterMonitor::OnSessionCleared()
{
    std::lock_guard<std::mutex> guard(lock);
    // Failure counts and the last poll's time and duration stay; only what describes the present
    // state is cleared.
    status.up = false;
    status.readings = CRouterInfo();
}

void CRouterMonitor::OnHistoryEvent(const CRouterInfo&)
{
    // The exporter keeps no history; Prometheus keeps the figures.
}

void CRouterMonitor::OnReadings(const CRouterInfo& info)
{
    // Taken before the lock, so that waiting for the lock does not lengthen the measured poll.
    const auto now = Clock::now();
    // Must be declared before the guard: locals are destroyed in reverse order. The other way
    // round, a caller that asks for GetStatus would deadlock.
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    told.callers.swap(freshWaiters);
    // A poll begun at 10.00 s and read at 10.25 s gives 0.25. The start is used once; readings
    // without a start leave the earlier duration in place.
    if (pollStarted) {
        status.pollDurationSeconds = Seconds(now - *pollStarted);
        pollStarted.reset();
    }
    status.up = true;
    status.readings = info;
    // The stored copy outlives this call and is handed out by GetStatus, so it keeps no listener.
    status.readings.SetListener(nullptr);
    status.lastPollTimestampSeconds = Seconds(std::chrono::system_clock::now().time_since_epoch());
    if (!sessionConnected) {
        sessionConnected = true;
        log.WriteRouter(config.name, CStringTable::Get(strings::IDS_EXPORTER_CONNECTED) + " " +
                                         config.model + " at " + config.address);
    }
    runner.OnReadings(info);
}

void CRouterMonitor::OnFailure(int exitCode)
{
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    told.callers.swap(freshWaiters);
    status.up = false;
    status.readings = CRouterInfo();
    pollStarted.reset();
    // Has to come before the thread's end is reported, since it sets the flag that OnThreadEnded
    // relies on.
    CountFailure(exitCode);
    runner.OnFailure(exitCode);
}

void CRouterMonitor::OnThreadEnded(int exitCode)
{
    std::lock_guard<std::mutex> guard(lock);
    // A login that ran out of time met a router that stopped answering, not a refusal: it is
    // tried again as a lost connection is, never left for the user as a wrong password.
    const bool hung = exitCode == CRouterThread::ExitLoginFailed && lastFailureTimedOut;
    // Only the runner sees the replaced code; TellEnd still gets the thread's own one.
    TellEnd(exitCode,
            runner.OnThreadEnded(hung ? CRouterThread::ExitConnectionLost : exitCode, stopping));
}

// IPollTimer.

bool CRouterMonitor::Start(unsigned periodMs)
{
    std::lock_guard<std::mutex> guard(lock);
    runner.StartPolling(periodMs);
    return true;
}

bool CRouterMonitor::Stop()
{
    std::lock_guard<std::mutex> guard(lock);
    runner.StopPolling();
    return true;
}

void CRouterMonitor::OnPollStarted()
{
    const auto now = Clock::now();
    std::lock_guard<std::mutex> guard(lock);
    pollStarted = now;
}

void CRouterMonitor::RequestFreshReadings(ReadingsDone done)
{
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    // Logged in: the session's timer runs.
    if (stopping || !runner.HasThread() || !runner.IsPolling()) {
        // The guard goes first, then told calls done on the caller's own thread before this
        // function returns.
        told.callers.push_back(std::move(done));
        return;
    }
    // Queued under the lock that OnReadings needs to collect the waiters, so no readings slip in
    // between. One set of readings answers all the waiters queued by then, and a request that the
    // thread does not take leaves its waiter queued.
    freshWaiters.push_back(std::move(done));
    runner.Post(&CRouterThread::PostUpdate);
}

// ITimerHost.

int CRouterMonitor::Repeat(std::chrono::milliseconds period, Job job)
{
    // The lock is not taken here, as the runner and the wait call in with it held; only the job
    // takes it, later, when it runs.
    return scheduler.Repeat(period, Locked(std::move(job)));
}

int CRouterMonitor::Once(std::chrono::milliseconds delay, Job job)
{
    return scheduler.Once(delay, Locked(std::move(job)));
}

void CRouterMonitor::Cancel(int id)
{
    scheduler.Cancel(id);
}

ITimerHost::Job CRouterMonitor::Locked(Job job)
{
    // The job holds a plain pointer to the monitor, which must therefore outlive its scheduled
    // jobs.
    return [this, job = std::move(job)] {
        std::lock_guard<std::mutex> guard(lock);
        job();
    };
}
