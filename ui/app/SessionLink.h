#pragma once

#include "core/PollTimer.h"
#include "core/SessionEvents.h"

#include <QObject>
#include <cstdint>

class CRouterInfo;
class CSessionRunner;

// Moves what the session thread reports onto the UI thread: each session event (ISessionEvents,
// called on that thread) is posted to the window as WM_SESSION_EVENT, and each timer request
// (IPollTimer) is carried out by the session runner on the UI thread, in order with them.
class CSessionLink : public QObject, public ISessionEvents, public IPollTimer
{
    Q_OBJECT

public:
    // `window` receives the session events, `runner` the timer requests; the link owns neither.
    CSessionLink(QObject& window, CSessionRunner& runner);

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
    // Posts event `code` to the window, repeated until it is queued. With `readings`, a heap
    // copy of them goes with the event as its payload and belongs to the window from then on.
    void PostEvent(Code code, std::intptr_t payload, const CRouterInfo* readings = nullptr);

    QObject& window;
    CSessionRunner& runner;
};
