#pragma once

#include "core/SessionEvents.h"
#include "ui/app/WindowMessage.h"

#include <memory>

class CRouterInfo;
class QObject;

// One session event on its way to the main window: WM_SESSION_EVENT with the event's code and
// exit code and, for readings and history events, the readings' own copy, which belongs to the
// event until the window takes it (and is deleted with the event otherwise).
class CSessionEvent final : public CWindowMessageEvent
{
public:
    CSessionEvent(ISessionEvents::Code code, int exitCode, std::unique_ptr<CRouterInfo> readings);
    ~CSessionEvent() override;

    ISessionEvents::Code Code() const { return static_cast<ISessionEvents::Code>(First()); }
    int ExitCode() const { return static_cast<int>(Second()); }
    // The readings, once; nullptr for the events without them.
    std::unique_ptr<CRouterInfo> TakeReadings() { return std::move(readings); }

    // Queues the event for `receiver`'s thread.
    static void Post(QObject& receiver, ISessionEvents::Code code, int exitCode = 0,
                     std::unique_ptr<CRouterInfo> readings = nullptr);

private:
    std::unique_ptr<CRouterInfo> readings;
};
