#include "ui/app/SessionLink.h"

#include "core/RouterInfo.h"
#include "ui/app/SessionEvent.h"
#include "watch/SessionRunner.h"

#include <new>

namespace {

// The readings' own copy for the UI thread; the allocation is repeated until it succeeds.
std::unique_ptr<CRouterInfo> CopyReadings(const CRouterInfo& info)
{
    for (;;) {
        if (CRouterInfo* copy = new (std::nothrow) CRouterInfo(info))
            return std::unique_ptr<CRouterInfo>(copy);
    }
}

} // namespace

CSessionLink::CSessionLink(QObject& window, CSessionRunner& runner) : window(window), runner(runner)
{
}

// ISessionEvents: on the session thread.

void CSessionLink::OnSessionCleared()
{
    CSessionEvent::Post(window, CodeSessionCleared);
}

void CSessionLink::OnHistoryEvent(const CRouterInfo& info)
{
    CSessionEvent::Post(window, CodeHistoryEvent, 0, CopyReadings(info));
}

void CSessionLink::OnReadings(const CRouterInfo& info)
{
    CSessionEvent::Post(window, CodeReadings, 0, CopyReadings(info));
}

void CSessionLink::OnFailure(int exitCode)
{
    CSessionEvent::Post(window, CodeFailure, exitCode);
}

void CSessionLink::OnThreadEnded(int exitCode)
{
    CSessionEvent::Post(window, CodeThreadEnded, exitCode);
}

void CSessionLink::OnRestartRefused()
{
    CSessionEvent::Post(window, CodeRestartRefused, 0);
}

// IPollTimer: on the session thread. The timer lives on the UI thread, so the request is queued
// there; the UI thread's one queue keeps it in order with the session events.

bool CSessionLink::Start(unsigned periodMs)
{
    return QMetaObject::invokeMethod(
        this, [this, periodMs] { runner.StartPolling(periodMs); }, Qt::QueuedConnection);
}

bool CSessionLink::Stop()
{
    return QMetaObject::invokeMethod(
        this, [this] { runner.StopPolling(); }, Qt::QueuedConnection);
}
