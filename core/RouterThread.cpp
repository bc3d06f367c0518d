#include "core/RouterThread.h"

#include "core/DriverFactory.h"
#include "core/PollTimer.h"
#include "core/RouterDriver.h"
#include "core/RouterInfo.h"
#include "core/RouterSocket.h"
#include "core/SessionEvents.h"
#include "platform/TextParsing.h"
#include "resources/StringIds.h"
#include "settings/ConnectionValues.h"

#include <exception>
#include <new>
#include <thread>

CRouterThread* CRouterThread::Start()
{
    CRouterThread* thread = new (std::nothrow) CRouterThread();
    if (thread == nullptr)
        return nullptr;
    if (!thread->Begin()) {
        delete thread;
        return nullptr;
    }
    return thread;
}

CRouterThread::CRouterThread() : CMessageThread(true)
{
    // Poll ticks behind a slow router do not pile up.
    CoalesceWhileWaiting(WM_ROUTER_COMMAND, CmdUpdate);
}

CRouterThread::~CRouterThread()
{
    DeleteSocket();
    DeleteInfo();
}

void CRouterThread::Bind(IDriverFactory* newFactory, ISessionEvents* newEvents,
                         IConnectionValues* newSettings, IPollTimer* newTimer)
{
    if (factory != nullptr || events != nullptr || settings != nullptr || timer != nullptr)
        return;
    factory = newFactory;
    events = newEvents;
    settings = newSettings;
    timer = newTimer;
}

bool CRouterThread::PostConnect()
{
    return PostCommand(CmdConnect, 0);
}

bool CRouterThread::PostQuit(int exitCode)
{
    // The quit signal ends a wait for the router at once, so the quit is not held back by it.
    return PostQuitting(WM_ROUTER_COMMAND, CmdQuit, exitCode);
}

bool CRouterThread::PostResetActivity()
{
    return PostCommand(CmdResetActivity, 0);
}

bool CRouterThread::PostRestartRouter()
{
    return PostCommand(CmdRestartRouter, 0);
}

bool CRouterThread::PostReconnect()
{
    return PostCommand(CmdReconnect, 0);
}

bool CRouterThread::PostUpdate()
{
    return PostCommand(CmdUpdate, 0);
}

bool CRouterThread::PostCommand(Command command, std::intptr_t argument)
{
    return Post(WM_ROUTER_COMMAND, command, argument);
}

void CRouterThread::SplitAddress(const std::string& address, std::string& host,
                                 unsigned short& port)
{
    const std::string::size_type colon = address.rfind(':');
    const auto given = colon == std::string::npos
                           ? std::nullopt
                           : text_parsing::ParsePort(std::string_view(address).substr(colon + 1));
    if (given) {
        port = *given;
        host = address.substr(0, colon);
        return;
    }
    // No port given, or what follows the colon is not one: the colon belongs to the host.
    host = address;
    port = kTelnetPort;
}

void CRouterThread::OnMessage(unsigned message, std::intptr_t first, std::intptr_t second)
{
    if (message == WM_ROUTER_COMMAND)
        Dispatch(static_cast<int>(first), second);
}

void CRouterThread::OnDescriptorClosed(int errorCode)
{
    if (socket != nullptr)
        socket->NotifyClosed(errorCode);
}

void CRouterThread::OnSocketClosed(int errorCode)
{
    Dispatch(CmdConnectionLost, errorCode);
}

void CRouterThread::OnConnectionEnded()
{
    RecordHistory(strings::IDS_CONNECTION_CLOSED);
}

void CRouterThread::OnReadingsUpdated()
{
    events->OnReadings(*info);
}

void CRouterThread::Dispatch(int command, std::intptr_t argument)
{
    if (quitting)
        return;
    if (failed && command != CmdQuit)
        return;
    switch (command) {
    case CmdConnectionLost:
        ConnectionLost();
        break;
    case CmdQuit:
        Quit(static_cast<int>(argument));
        break;
    case CmdResetActivity:
        ResetActivity();
        break;
    case CmdRestartRouter:
        RestartRouter();
        break;
    case CmdReconnect:
        Reconnect();
        break;
    case CmdConnect:
        Connect();
        break;
    case CmdUpdate:
        PollRouter();
        break;
    default:
        break; // unknown commands are ignored
    }
}

void CRouterThread::OpenConnection()
{
    // One consistent copy: the Settings window may change the record meanwhile.
    const IConnectionValues::SConnection connection = settings->GetConnection();
    try {
        driver = factory->CreateDriver(connection.model);
    } catch (const std::exception&) {
        driver = nullptr;
    }
    if (driver == nullptr) {
        Fail(ExitConnectFailed);
        return;
    }
    info = new (std::nothrow) CRouterInfo();
    if (info == nullptr) {
        Fail(ExitConnectFailed);
        return;
    }
    info->SetListener(this);
    socket = socketMaker ? socketMaker() : new (std::nothrow) CRouterSocket();
    if (socket == nullptr) {
        FailAfterRelease(ExitConnectFailed);
        return;
    }
    socket->SetListener(this);
    socket->SetQuitSignal(QuitSignal());
    if (!socket->Create()) {
        FailAfterRelease(ExitConnectFailed);
        return;
    }
    restartRefusalTold = false;
    if (driver->ConnectsPerExchange()) {
        OpenRequestChannel(connection.address);
        return;
    }
    std::string host;
    unsigned short port = kTelnetPort;
    SplitAddress(connection.address, host, port);
    // A session that is told to quit opens no connection any more.
    if (EndedByQuit() || !socket->Connect(host, port)) {
        FailAfterRelease(ExitConnectFailed);
        return;
    }
    WatchDescriptor(socket->Descriptor());
    driver->Attach(socket);
    if (!driver->ReadBanner()) {
        FailAfterRelease(ExitInitFailed);
        return;
    }
    if (!driver->Login(connection.username, connection.password) || !driver->EnterCommandMode()) {
        FailAfterRelease(ExitLoginFailed);
        return;
    }
    StartTimer();
    PollRouter();
}

void CRouterThread::OpenRequestChannel(const std::string& address)
{
    // The driver opens a connection per request over the socket: none stays open to be
    // watched, and there is no banner or login.
    driver->Attach(socket);
    if (EndedByQuit() || !driver->Locate(address)) {
        FailAfterRelease(ExitConnectFailed);
        return;
    }
    StartTimer();
    PollRouter();
}

void CRouterThread::ReleaseConnection()
{
    DeleteSocket();
    DeleteInfo();
    StopTimer();
    // The registry deletes the driver at its next CreateDriver.
}

void CRouterThread::DeleteSocket()
{
    // The watch ends first, so no close is ever reported for a socket that is gone.
    WatchDescriptor(-1);
    delete socket;
    socket = nullptr;
}

void CRouterThread::DeleteInfo()
{
    delete info;
    info = nullptr;
}

void CRouterThread::StopTimer()
{
    while (!timer->Stop())
        std::this_thread::yield();
}

void CRouterThread::StartTimer()
{
    while (!timer->Start(static_cast<unsigned>(settings->GetTimerInterval()) * 1000u))
        std::this_thread::yield();
}

void CRouterThread::Fail(int exitCode)
{
    failed = true;
    events->OnFailure(exitCode);
}

void CRouterThread::FailAfterRelease(int exitCode)
{
    ReleaseConnection();
    if (EndedByQuit())
        return;
    failed = true;
    events->OnFailure(exitCode);
}

bool CRouterThread::EndedByQuit() const
{
    // A step cut short by the quit signal is no failure of the router: the quit that raised it
    // waits in the queue and ends the session as it would have after the step.
    return IsQuitSignalled();
}

void CRouterThread::RecordHistory(unsigned statusStringId)
{
    info->SetStatusMessage(static_cast<std::int32_t>(statusStringId));
    events->OnHistoryEvent(*info);
}

void CRouterThread::Connect()
{
    // A second connect while a connection is open would orphan it; the first one stands.
    if (socket != nullptr || info != nullptr)
        return;
    OpenConnection();
}

void CRouterThread::PollRouter()
{
    if (driver == nullptr || info == nullptr)
        return; // no connection yet
    events->OnPollStarted();
    const bool polled = driver->ReadRouterInfo(*info);
    // The last answer's acknowledgement goes now, as the idle connection waits.
    if (socket != nullptr)
        socket->FinishReading();
    if (polled)
        return; // the record has already reported through OnReadingsUpdated
    if (EndedByQuit())
        return; // the record keeps the last complete readings for the quit's history entry
    failed = true;
    RecordHistory(strings::IDS_CONNECTION_LOST);
    events->OnSessionCleared();
    events->OnFailure(ExitUpdateFailed);
    ReleaseConnection();
}

void CRouterThread::ConnectionLost()
{
    failed = true;
    if (info != nullptr)
        RecordHistory(strings::IDS_CONNECTION_LOST);
    events->OnSessionCleared();
    events->OnFailure(ExitConnectionLost);
    ReleaseConnection();
}

void CRouterThread::Quit(int exitCode)
{
    quitting = true;
    if (!failed) {
        // Before the first connect there is no record, so nothing to record.
        if (info != nullptr)
            RecordHistory(exitCode == ExitClosed ? strings::IDS_APPLICATION_CLOSED
                                                 : strings::IDS_APPLICATION_DISCONNECTED);
        events->OnSessionCleared();
        ReleaseConnection();
    }
    // Whatever still waits in the queue is ignored now that quitting is set.
    EndLoop(exitCode);
    // The last event: the main window may release its partners once it has seen it.
    events->OnThreadEnded(exitCode);
}

void CRouterThread::ResetActivity()
{
    if (info == nullptr)
        return;
    info->ResetActivity();
    events->OnReadings(*info);
}

void CRouterThread::RestartRouter()
{
    if (driver == nullptr || info == nullptr)
        return;
    if (!driver->RestartRouter()) {
        if (EndedByQuit())
            return;
        if (driver->RestartRefused()) {
            // Nothing restarted: no history entry, and the session goes on. A restart limit asks
            // at every poll; the refusal is told once.
            if (!restartRefusalTold)
                events->OnRestartRefused();
            restartRefusalTold = true;
            return;
        }
        failed = true;
        events->OnSessionCleared();
        events->OnFailure(ExitRestartFailed);
        ReleaseConnection();
        return;
    }
    StopTimer();
    RecordHistory(strings::IDS_CONNECTION_CLOSED);
    events->OnSessionCleared();
    // Commands wait in the queue while the router restarts; a quit ends the wait at once, and
    // the session ends without connecting again (the old connection's entry is written).
    const bool quit = WaitForQuit(restartWaitMs.load());
    DeleteSocket();
    DeleteInfo();
    if (!quit)
        OpenConnection();
}

void CRouterThread::Reconnect()
{
    events->OnSessionCleared();
    ReleaseConnection();
    OpenConnection();
}
