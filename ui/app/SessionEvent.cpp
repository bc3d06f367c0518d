#include "ui/app/SessionEvent.h"

#include "core/RouterInfo.h"

#include <QCoreApplication>

CSessionEvent::CSessionEvent(ISessionEvents::Code code, int exitCode,
                             std::unique_ptr<CRouterInfo> readings)
    : CWindowMessageEvent(WM_SESSION_EVENT, static_cast<std::uintptr_t>(code), exitCode),
      readings(std::move(readings))
{
}

CSessionEvent::~CSessionEvent() = default;

void CSessionEvent::Post(QObject& receiver, ISessionEvents::Code code, int exitCode,
                         std::unique_ptr<CRouterInfo> readings)
{
    // postEvent takes the event and queues it for the receiver's thread; it cannot fail.
    QCoreApplication::postEvent(&receiver, new CSessionEvent(code, exitCode, std::move(readings)));
}
