#include "ui/app/SessionLink.h"

#include "core/RouterInfo.h"
#include "ui/app/WindowMessage.h"
#include "watch/SessionRunner.h"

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

CSessionLink::CSessionLink(QObject& window, CSessionRunner& runner) : window(window), runner(runner)
{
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
