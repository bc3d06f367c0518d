#include "tools/exporter/RouterMonitor.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/SettingsValues.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/PollScheduler.h"

#include <cstdio>
#include <thread>

namespace {

constexpr int kMaxPollsOutstanding = 2;

// Nothing of a settings record is read or written but the connection values.
void SetConnection(CSettings& settings, const SRouterConfig& config)
{
    settings.Update({.timerInterval = config.intervalSeconds,
                     .address = config.address,
                     .model = config.model,
                     .password = config.password,
                     .username = config.username});
}

double Seconds(std::chrono::duration<double> duration)
{
    return duration.count();
}

std::string SecondsText(std::chrono::milliseconds wait)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

} // namespace

CRouterMonitor::CRouterMonitor(const SRouterConfig& config, CPollScheduler& scheduler,
                               CExporterLog& log)
    : config(config), settings(std::string()), scheduler(scheduler), log(log)
{
    SetConnection(settings, config);
    status.name = config.name;
    status.model = config.model;
}

CRouterMonitor::~CRouterMonitor()
{
    StopMonitoring();
}

void CRouterMonitor::StartMonitoring()
{
    StartSession();
}

void CRouterMonitor::StopMonitoring()
{
    std::shared_ptr<const CRouterThread::CEndSignal> end;
    SToldWhenGone told;
    {
        std::lock_guard<std::mutex> guard(lock);
        told.callers.swap(freshWaiters);
        stopping = true;
        scheduler.Cancel(reconnectJob);
        reconnectJob = 0;
        if (thread != nullptr) {
            while (!thread->PostQuit(CRouterThread::ExitClosed))
                std::this_thread::yield();
            thread = nullptr;
        }
        end = threadEnd;
    }
    if (end)
        end->Wait();
}

SRouterStatus CRouterMonitor::GetStatus() const
{
    std::lock_guard<std::mutex> guard(lock);
    return status;
}

void CRouterMonitor::StartSession()
{
    std::shared_ptr<const CRouterThread::CEndSignal> previous;
    {
        std::lock_guard<std::mutex> guard(lock);
        previous = threadEnd;
    }
    // The new session's driver replaces the old one in the registry, so the old thread must
    // be gone; it has already reported its end and only returns.
    if (previous)
        previous->Wait();

    std::lock_guard<std::mutex> guard(lock);
    reconnectJob = 0;
    if (stopping)
        return;
    CRouterThread* session = CRouterThread::Start();
    if (session == nullptr) {
        CountFailure(CRouterThread::ExitConnectFailed);
        ScheduleReconnect();
        return;
    }
    threadEnd = session->GetEndSignal();
    session->Bind(&models, this, &settings, this);
    sessionConnected = false;
    thread = session;
    while (!session->PostConnect())
        std::this_thread::yield();
}

void CRouterMonitor::ScheduleReconnect()
{
    const auto scheduled = backoff.NextWait();
    const auto wait = shortenWait ? shortenWait(scheduled) : scheduled;
    log.WriteRouter(config.name, CStringTable::Get(strings::IDS_EXPORTER_RECONNECTING) + " " +
                                     SecondsText(wait));
    reconnectJob = scheduler.Once(wait, [this] { StartSession(); });
}

void CRouterMonitor::CountFailure(int exitCode)
{
    // On the session thread, whose driver lives on until the next session creates another.
    const CRouterDriver* driver = models.LastDriver();
    const SFailureReason* reason =
        FindFailureReason(exitCode, driver != nullptr && driver->LastWaitTimedOut());
    std::string text = CStringTable::Get(strings::IDS_EXPORTER_FAILED);
    if (reason == nullptr) {
        text += " exit code " + std::to_string(exitCode);
    } else {
        ++status.failures[static_cast<std::size_t>(reason - kFailureReasons)];
        text += " " + CStringTable::Get(reason->messageId) + " (" + reason->label + ")";
    }
    log.WriteRouter(config.name, text);
}

void CRouterMonitor::OnSessionCleared()
{
    std::lock_guard<std::mutex> guard(lock);
    status.up = false;
    status.readings = CRouterInfo();
}

void CRouterMonitor::OnHistoryEvent(const CRouterInfo&)
{
    // The exporter keeps no history; Prometheus keeps the figures.
}

void CRouterMonitor::OnReadings(const CRouterInfo& info)
{
    const auto now = Clock::now();
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    told.callers.swap(freshWaiters);
    if (pollsOutstanding > 0) {
        status.pollDurationSeconds = Seconds(now - pollStarted);
        // The waiting poll starts as this one ends.
        pollStarted = now;
        --pollsOutstanding;
    }
    status.up = true;
    status.readings = info;
    status.readings.SetListener(nullptr);
    status.lastPollTimestampSeconds = Seconds(std::chrono::system_clock::now().time_since_epoch());
    if (!sessionConnected) {
        sessionConnected = true;
        backoff.Reset();
        log.WriteRouter(config.name, CStringTable::Get(strings::IDS_EXPORTER_CONNECTED) + " " +
                                         config.model + " at " + config.address);
    }
}

void CRouterMonitor::OnFailure(int exitCode)
{
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    told.callers.swap(freshWaiters);
    status.up = false;
    status.readings = CRouterInfo();
    pollsOutstanding = 0;
    CountFailure(exitCode);
    // The answer the main window gives: the quit with the failure's own code.
    if (thread != nullptr) {
        while (!thread->PostQuit(exitCode))
            std::this_thread::yield();
        thread = nullptr;
    }
}

void CRouterMonitor::OnThreadEnded(int)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!stopping)
        ScheduleReconnect();
}

bool CRouterMonitor::Start(unsigned periodMs)
{
    std::lock_guard<std::mutex> guard(lock);
    if (timerJob == 0)
        timerJob = scheduler.Repeat(std::chrono::milliseconds(periodMs), [this] { Tick(); });
    // The session polls at once after starting its timer.
    pollStarted = Clock::now();
    pollsOutstanding = 1;
    return true;
}

bool CRouterMonitor::Stop()
{
    std::lock_guard<std::mutex> guard(lock);
    scheduler.Cancel(timerJob);
    timerJob = 0;
    pollsOutstanding = 0;
    return true;
}

void CRouterMonitor::Tick()
{
    std::lock_guard<std::mutex> guard(lock);
    if (thread != nullptr)
        PostPoll();
}

void CRouterMonitor::RequestFreshReadings(ReadingsDone done)
{
    SToldWhenGone told;
    std::lock_guard<std::mutex> guard(lock);
    // Logged in: the session's timer runs.
    if (thread == nullptr || timerJob == 0 || stopping) {
        told.callers.push_back(std::move(done));
        return;
    }
    freshWaiters.push_back(std::move(done));
    PostPoll();
}

void CRouterMonitor::PostPoll()
{
    if (pollsOutstanding == 0)
        pollStarted = Clock::now();
    if (pollsOutstanding < kMaxPollsOutstanding)
        ++pollsOutstanding;
    thread->PostUpdate();
}
