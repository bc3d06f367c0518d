#pragma once

#include "core/PollTimer.h"
#include "core/SessionEvents.h"

#include <QObject>

class CRouterInfo;
class CSessionRunner;

// Moves what the session thread reports onto the UI thread: each session event (ISessionEvents,
// called on that thread) is posted to the window as a CSessionEvent with the readings' own copy,
// and each timer request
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
    void OnRestartRefused() override;

    // IPollTimer, called on the session thread.
    bool Start(unsigned periodMs) override;
    bool Stop() override;

private:
    QObject& window;
    CSessionRunner& runner;
};
