#include "watch/SessionRunner.h"

#include "watch/RetrySchedule.h"
#include "watch/TimerHost.h"

CSessionRunner::CSessionRunner(SPartners partners, ITimerHost& timers, IRetrySchedule& schedule,
                               IHost& host)
    : partners(partners), timers(timers), schedule(schedule), host(host)
{
}

CSessionRunner::~CSessionRunner()
{
    StopPolling();
}

bool CSessionRunner::Start()
{
    WaitForEndedThreads(std::chrono::milliseconds(kThreadEndWaitMs));
    thread = CRouterThread::Start();
    if (!thread)
        return false;
    endedThreads.push_back(thread->GetEndSignal());
    thread->Bind(&partners.models, &partners.events, &partners.connection, &partners.pollTimer);
    if (threadSetup)
        threadSetup(*thread);
    return thread->PostConnect();
}

bool CSessionRunner::TryQuit(int exitCode)
{
    if (!thread || !thread->PostQuit(exitCode))
        return false;
    // The thread may be gone as soon as it has handled the quit.
    thread = nullptr;
    return true;
}

void CSessionRunner::Quit(int exitCode)
{
    if (!thread)
        return;
    while (!TryQuit(exitCode)) {
    }
}

bool CSessionRunner::Post(bool (CRouterThread::*post)())
{
    return !thread || (thread->*post)();
}

// A thread that reported its end is gone a moment later; the partners must outlive it.
void CSessionRunner::WaitForEndedThreads(std::chrono::milliseconds longest)
{
    for (const auto& end : endedThreads)
        if (!end->HasEnded())
            end->WaitFor(static_cast<unsigned>(longest.count()));
    ForgetEndedThreads();
}

void CSessionRunner::WaitForEndedThreads()
{
    for (const auto& end : endedThreads)
        end->Wait();
    endedThreads.clear();
}

// The running thread's signal stays: it is told to quit later.
void CSessionRunner::ForgetEndedThreads()
{
    std::erase_if(endedThreads, [](const std::shared_ptr<const CRouterThread::CEndSignal>& end) {
        return end->HasEnded();
    });
}

void CSessionRunner::StartPolling(unsigned periodMs)
{
    if (pollJob != 0)
        return;
    pollPeriodMs = periodMs;
    pollJob = timers.Repeat(std::chrono::milliseconds(periodMs), [this] { OnPollTimer(); });
}

void CSessionRunner::StopPolling()
{
    timers.Cancel(pollJob);
    pollJob = 0;
}

void CSessionRunner::OnPollTimer()
{
    if (thread)
        host.OnPollTick(thread->PostUpdate());
}

void CSessionRunner::OnReadings(const CRouterInfo& readings)
{
    schedule.OnSessionWorked(readings);
}

bool CSessionRunner::OnFailure(int exitCode)
{
    if (!thread)
        return false;
    Quit(exitCode);
    return true;
}

CSessionRunner::EEnd CSessionRunner::OnThreadEnded(int exitCode, bool closing)
{
    if (closing || exitCode == CRouterThread::ExitClosed)
        return EEnd::Closed;
    return schedule.OnSessionEnded(exitCode) ? EEnd::Retrying : EEnd::NotRetried;
}
