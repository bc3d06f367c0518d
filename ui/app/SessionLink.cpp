#include "ui/app/SessionLink.h"

#include "core/RouterInfo.h"
#include "ui/app/WindowMessage.h"

#include <new>

namespace {

// A heap copy of the readings for the UI thread; the allocation is repeated until it succeeds.
CRouterInfo* CopyReadings(const CRouterInfo& info)
{
    for (;;) {
        CRouterInfo* copy = new (std::nothrow) CRouterInfo(info);
        if (copy)
            return copy;
    }
}

} // namespace

CSessionLink::CSessionLink(QObject& window, IDriverFactory& models, CSettings& settings)
    : window(window), models(models), settings(settings)
{
    pollTimer.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer, &QTimer::timeout, this, &CSessionLink::OnPollTimer);
}

bool CSessionLink::StartThread()
{
    thread = CRouterThread::Start();
    if (!thread)
        return false;
    std::erase_if(endedThreads, [](const std::shared_ptr<const CRouterThread::CEndSignal>& end) {
        return end->HasEnded();
    });
    endedThreads.push_back(thread->GetEndSignal());
    thread->Bind(&models, this, &settings, this);
    if (threadSetup)
        threadSetup(*thread);
    return thread->PostConnect();
}

bool CSessionLink::TryQuit(int exitCode)
{
    if (!thread || !thread->PostQuit(exitCode))
        return false;
    // The thread may be gone as soon as it has handled the quit.
    thread = nullptr;
    return true;
}

void CSessionLink::Quit(int exitCode)
{
    if (!thread)
        return;
    while (!TryQuit(exitCode)) {
    }
}

bool CSessionLink::Post(bool (CRouterThread::*post)())
{
    return !thread || (thread->*post)();
}

// A thread that reported its end is gone a moment later; the window's partners must outlive it.
void CSessionLink::WaitForEndedThreads()
{
    for (const auto& end : endedThreads)
        end->WaitFor(kThreadEndWaitMs);
    endedThreads.clear();
}

// ISessionEvents: on the session thread.

void CSessionLink::PostEvent(Code code, std::intptr_t payload, const CRouterInfo* readings)
{
    if (readings)
        payload = reinterpret_cast<std::intptr_t>(CopyReadings(*readings));
    while (!CWindowMessageEvent::Post(&window, WM_SESSION_EVENT, code, payload)) {
    }
}

void CSessionLink::OnSessionCleared()
{
    PostEvent(CodeSessionCleared, 0);
}

void CSessionLink::OnHistoryEvent(const CRouterInfo& info)
{
    PostEvent(CodeHistoryEvent, 0, &info);
}

void CSessionLink::OnReadings(const CRouterInfo& info)
{
    PostEvent(CodeReadings, 0, &info);
}

void CSessionLink::OnFailure(int exitCode)
{
    PostEvent(CodeFailure, exitCode);
}

void CSessionLink::OnThreadEnded(int exitCode)
{
    PostEvent(CodeThreadEnded, exitCode);
}

void CSessionLink::OnRestartRefused()
{
    PostEvent(CodeRestartRefused, 0);
}

// IPollTimer: on the session thread. The timer lives on the UI thread, so the request is queued
// there; the UI thread's one queue keeps it in order with the session events.

bool CSessionLink::Start(unsigned periodMs)
{
    return QMetaObject::invokeMethod(
        this, [this, periodMs] { StartPollTimer(periodMs); }, Qt::QueuedConnection);
}

bool CSessionLink::Stop()
{
    return QMetaObject::invokeMethod(
        this, [this] { pollTimer.stop(); }, Qt::QueuedConnection);
}

void CSessionLink::StartPollTimer(unsigned periodMs)
{
    // A running timer keeps its period.
    if (!pollTimer.isActive())
        pollTimer.start(static_cast<int>(periodMs));
}

void CSessionLink::OnPollTimer()
{
    if (!Post(&CRouterThread::PostUpdate))
        emit PollFailed();
}
