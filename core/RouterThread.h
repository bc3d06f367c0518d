#pragma once

#include "core/ReadingsListener.h"
#include "core/SocketListener.h"
#include "platform/MessageThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CRouterDriver;
class CRouterInfo;
class CRouterSocket;
class IConnectionValues;
class IDriverFactory;
class IPollTimer;
class ISessionEvents;

// One monitoring session on its own thread: connects, logs in, polls the router on each timer
// tick and reports to the main window through ISessionEvents. Commands are handled one at a time
// in posting order; a failure ends the session, and a new session is a new thread.
class CRouterThread : private CMessageThread, public ISocketListener, public IReadingsListener
{
public:
    // The router gets this long to come back after the restart command.
    static constexpr unsigned kRestartWaitMs = 60000;
    static constexpr unsigned short kTelnetPort = 23;

    enum Command
    {
        CmdConnectionLost = 0,
        CmdQuit,
        CmdResetActivity,
        CmdRestartRouter,
        CmdReconnect,
        CmdConnect,
        CmdUpdate
    };
    enum ExitCode
    {
        ExitLoginFailed = 0,
        ExitClosed,
        ExitConnectFailed,
        ExitConnectionLost,
        ExitDisconnected,
        ExitInitFailed,
        ExitRestartFailed,
        ExitUpdateFailed
    };
    static constexpr unsigned WM_ROUTER_COMMAND = 0x8004;

    using CEndSignal = CMessageThread::CEndSignal;
    // Makes the connection object of each connect; nullptr stands for no memory.
    using SocketMaker = std::function<CRouterSocket*()>;

    // Creates the thread and starts its loop; nullptr when the thread cannot be created.
    // The thread deletes itself when its loop ends (after OnThreadEnded); nobody deletes it.
    // Once a PostQuit has been accepted the pointer must not be used again: the thread may be
    // gone as soon as it has handled the quit.
    static CRouterThread* Start();

    // Stores the four partners, once; called right after Start and before the first post.
    void Bind(IDriverFactory* factory, ISessionEvents* events, IConnectionValues* settings,
              IPollTimer* timer);

    // Each returns whether the command was queued.
    bool PostConnect();
    bool PostQuit(int exitCode);
    bool PostResetActivity();
    bool PostRestartRouter();
    bool PostReconnect();
    bool PostUpdate();

    // Test seam: the wait after a restart command (call before PostConnect).
    void SetRestartWait(unsigned milliseconds) { restartWaitMs = milliseconds; }
    // Test seam: how each connect makes its socket (call before PostConnect); the thread owns
    // and deletes what it returns.
    void SetSocketMaker(SocketMaker maker) { socketMaker = std::move(maker); }

    // Signalled once the thread has finished and the object is gone; take it before the quit.
    std::shared_ptr<const CEndSignal> GetEndSignal() const
    {
        return CMessageThread::GetEndSignal();
    }

    // The router's address setting as host and port: split at the last colon when a decimal
    // port follows it, else the whole text on the telnet port.
    static void SplitAddress(const std::string& address, std::string& host, unsigned short& port);

    // Called on the session thread.
    void OnSocketClosed(int errorCode) override;
    void OnConnectionEnded() override;
    void OnReadingsUpdated() override;

private:
    CRouterThread();
    ~CRouterThread() override;

    void OnMessage(unsigned message, std::intptr_t first, std::intptr_t second) override;
    void OnDescriptorClosed(int errorCode) override;

    bool PostCommand(Command command, std::intptr_t argument);
    void Dispatch(int command, std::intptr_t argument);

    void OpenConnection();
    void OpenRequestChannel(const std::string& address);
    void ReleaseConnection();
    void DeleteSocket();
    void DeleteInfo();
    void StopTimer();
    void StartTimer();
    void Fail(int exitCode);
    void FailAfterRelease(int exitCode);
    bool EndedByQuit() const;
    void RecordHistory(unsigned statusStringId);

    void Connect();
    void PollRouter();
    void ConnectionLost();
    void Quit(int exitCode);
    void ResetActivity();
    void RestartRouter();
    void Reconnect();

    CRouterDriver* driver = nullptr;       // owned by the factory
    CRouterSocket* socket = nullptr;       // owned
    IDriverFactory* factory = nullptr;     // not owned
    CRouterInfo* info = nullptr;           // owned
    ISessionEvents* events = nullptr;      // not owned
    IConnectionValues* settings = nullptr; // not owned
    IPollTimer* timer = nullptr;           // not owned
    bool failed = false;                   // from now on only CmdQuit is obeyed
    bool quitting = false;                 // CmdQuit was handled; nothing more is obeyed
    bool restartRefusalTold = false;       // the router's refusal of restarts was reported
    std::atomic<unsigned> restartWaitMs{kRestartWaitMs};
    SocketMaker socketMaker; // set before the first command, read on the thread
};
