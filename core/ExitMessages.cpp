/*
 * Maps a session's exit code to its message number through one switch, keeping no state and
 * loading no text.
 */
#include "core/ExitMessages.h"

#include "core/RouterThread.h"
#include "resources/StringIds.h"

unsigned ExitMessageId(int exitCode)
{
    switch (exitCode) {
    case CRouterThread::ExitLoginFailed:
        return strings::IDS_ERR_LOGIN;
    case CRouterThread::ExitConnectFailed:
        return strings::IDS_ERR_CONNECT;
    case CRouterThread::ExitConnectionLost:
        return strings::IDS_ERR_CONNECTION_RESET;
    case CRouterThread::ExitInitFailed:
        return strings::IDS_ERR_INIT_CONNECTION;
    case CRouterThread::ExitRestartFailed:
        return strings::IDS_ERR_RESTART_ROUTER;
    case CRouterThread::ExitUpdateFailed:
        return strings::IDS_ERR_RETRIEVE_INFO;
    // An exit code added to the thread without a case here ends up silent, like a normal close.
    default:
        return 0;
    }
}
