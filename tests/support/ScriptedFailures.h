#pragma once

// The failures that both hosts of the session runner, the main window and the exporter, are run
// over: the same router faults must end their sessions with the same codes and be retried, or
// not, alike.

#include "core/RouterThread.h"

#include <string>
#include <vector>

namespace scripted_failures {

// The monitor logs in as "admin" with this password; the simulator plays this model.
constexpr const char* kModel = "SAR715";
constexpr const char* kPassword = "secret";
// The address of a port that refuses every connection.
constexpr const char* kNothingListens = "127.0.0.1:1";

struct SScriptedFailure
{
    const char* name;
    // Where the monitor connects: the simulator with these options beyond model, user and
    // password, or, when `nothingListens`, a loopback port where nothing listens.
    std::vector<std::string> options;
    bool nothingListens;
    // The simulator's password (the monitor's when empty).
    std::string routerPassword;
    // The code each session ends with, and whether another session follows it.
    int exitCode;
    bool retried;
};

inline std::vector<std::string> SimulatorArguments(const SScriptedFailure& failure)
{
    std::vector<std::string> arguments = {
        "--model",    kModel,
        "--user",     "admin",
        "--password", failure.routerPassword.empty() ? kPassword : failure.routerPassword,
        "--frozen"};
    arguments.insert(arguments.end(), failure.options.begin(), failure.options.end());
    return arguments;
}

inline const std::vector<SScriptedFailure>& Failures()
{
    static const std::vector<SScriptedFailure> failures = {
        {"nothing listens", {}, true, "", CRouterThread::ExitConnectFailed, true},
        {"cut off in the first poll",
         {"--fault", "drop-after=2"},
         false,
         "",
         CRouterThread::ExitUpdateFailed,
         true},
        // The settings never worked: the user has to mend them.
        {"a refused login", {}, false, "another", CRouterThread::ExitLoginFailed, false},
        // Closed before the login prompt: to the driver, a login that did not work.
        {"closed at once",
         {"--fault", "drop-after=0"},
         false,
         "",
         CRouterThread::ExitLoginFailed,
         false},
    };
    return failures;
}

} // namespace scripted_failures
