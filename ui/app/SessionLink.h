#pragma once

#include "core/PollTimer.h"
#include "core/RouterThread.h"
#include "core/SessionEvents.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRouterInfo;
class CSettings;
class IDriverFactory;

// The main window's side of the session thread. It starts the thread and hands it the window's
// commands; what the thread reports (ISessionEvents, IPollTimer, called on that thread) only
// queues requests for the UI thread: each session event is posted to the window as
// WM_SESSION_EVENT, each timer request is carried out in order with them. The threads told to
// quit are kept, so that the final close can wait until they are gone.
class CSessionLink : public QObject, public ISessionEvents, public IPollTimer
{
    Q_OBJECT

public:
    // The longest the final close waits for the ended session threads to be gone.
    static constexpr unsigned kThreadEndWaitMs = 1000;

    using ThreadSetup = std::function<void(CRouterThread&)>;

    // `window` receives the session events. The link owns none of the three.
    CSessionLink(QObject& window, IDriverFactory& models, CSettings& settings);

    // Starts a session thread and tells it to connect; false when either fails (a thread that
    // started stays the running one).
    bool StartThread();
    bool HasThread() const { return thread != nullptr; }
    // Tells the running thread to end with `exitCode`; once told, the thread is not the running
    // one any more. False (and the thread still running) when the command was not queued.
    bool TryQuit(int exitCode);
    // The same, repeated until the command is queued.
    void Quit(int exitCode);
    // Queues a command for the running thread; true when it was queued or no thread runs.
    bool Post(bool (CRouterThread::*post)());
    // Waits (a while at most) until every thread that was told to quit is gone.
    void WaitForEndedThreads();

    // Test seam: a call made on every new session thread before its first command (e.g. to
    // shorten the restart wait).
    void SetThreadSetup(ThreadSetup setup) { threadSetup = std::move(setup); }

    bool IsPollTimerRunning() const { return pollTimer.isActive(); }
    int PollInterval() const { return pollTimer.interval(); }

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

signals:
    // A poll tick whose update could not be handed to the thread.
    void PollFailed();

private:
    // Posts event `code` to the window, repeated until it is queued. With `readings`, a heap
    // copy of them goes with the event as its payload and belongs to the window from then on.
    void PostEvent(Code code, std::intptr_t payload, const CRouterInfo* readings = nullptr);
    void StartPollTimer(unsigned periodMs);
    void OnPollTimer();

    QObject& window;
    IDriverFactory& models;
    CSettings& settings;
    CRouterThread* thread = nullptr;
    // Threads that were told to quit; the final close waits until they are gone.
    std::vector<std::shared_ptr<const CRouterThread::CEndSignal>> endedThreads;
    QTimer pollTimer;
    ThreadSetup threadSetup;
};
