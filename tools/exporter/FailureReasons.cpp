/*
 * Maps a session's exit code to its metric label and message by a linear search of a small
 * constant table.
 */
#include "tools/exporter/FailureReasons.h"

#include "core/RouterThread.h"
#include "resources/StringIds.h"

// The metrics pair row i with element i of a router's failure counts, so those counts must follow
// this order.
const SFailureReason kFailureReasons[kFailureReasonCount] = {
    {CRouterThread::ExitLoginFailed, "login_failed", strings::IDS_ERR_LOGIN},
    {CRouterThread::ExitConnectFailed, "connect_failed", strings::IDS_ERR_CONNECT},
    {CRouterThread::ExitConnectionLost, "connection_lost", strings::IDS_ERR_CONNECTION_RESET},
    {CRouterThread::ExitInitFailed, "init_failed", strings::IDS_ERR_INIT_CONNECTION},
    {CRouterThread::ExitUpdateFailed, "update_failed", strings::IDS_ERR_RETRIEVE_INFO},
};

const SFailureReason* FindFailureReason(int exitCode)
{
    for (const SFailureReason& reason : kFailureReasons) {
        if (reason.exitCode == exitCode)
            return &reason;
    }
    return nullptr;
}
