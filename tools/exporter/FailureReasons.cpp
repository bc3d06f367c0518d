/*
 * Finds the metric label and message of a failed session by searching a small fixed table for its
 * exit code.
 */
#include "tools/exporter/FailureReasons.h"

#include "core/RouterThread.h"
#include "resources/StringIds.h"

namespace {

// No session ends with it: it stands for every failure that a wait's deadline brought.
constexpr int kTimeoutExitCode = -1;

} // namespace

// The array's length is kFailureReasonCount: with fewer rows than that, the rest would be zeroed
// entries with a null label.
const SFailureReason kFailureReasons[kFailureReasonCount] = {
    {CRouterThread::ExitLoginFailed, "login_failed", strings::IDS_ERR_LOGIN},
    {CRouterThread::ExitConnectFailed, "connect_failed", strings::IDS_ERR_CONNECT},
    {CRouterThread::ExitConnectionLost, "connection_lost", strings::IDS_ERR_CONNECTION_RESET},
    {CRouterThread::ExitInitFailed, "init_failed", strings::IDS_ERR_INIT_CONNECTION},
    {CRouterThread::ExitUpdateFailed, "update_failed", strings::IDS_ERR_RETRIEVE_INFO},
    {kTimeoutExitCode, "timeout", strings::IDS_EXPORTER_TIMEOUT},
};

const SFailureReason* FindFailureReason(int exitCode, bool timedOut)
{
    // A login that timed out becomes "timeout", but a connect that timed out keeps
    // "connect_failed".
    if (timedOut && exitCode != CRouterThread::ExitConnectFailed)
        exitCode = kTimeoutExitCode;
    for (const SFailureReason& reason : kFailureReasons) {
        if (reason.exitCode == exitCode)
            return &reason;
    }
    return nullptr;
}
