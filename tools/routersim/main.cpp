// corvalink-routersim: a router console over telnet, so that the monitor can be tried and
// tested without a router. See --help.

#include "tools/routersim/FaultSet.h"
#include "tools/routersim/RouterState.h"
#include "tools/routersim/Scenario.h"
#include "tools/routersim/SimLog.h"
#include "tools/routersim/SimOptions.h"
#include "tools/routersim/SimServer.h"

#include <cstdio>

namespace {

constexpr int kUsageError = 2;

// Returns the exit code so that main can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "corvalink-routersim: %s\n", message.c_str());
    return kUsageError;
}

} // namespace

int main(int argc, char** argv)
{
    SSimOptions options;
    std::string error;
    if (!CSimOptions::Parse(argc, argv, options, error))
        return Fail(error);
    // Help and version are answered before any file is opened, so asking for them neither creates
    // a log nor needs a readable scenario.
    if (options.help) {
        std::fputs(CSimOptions::Help().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(CSimOptions::Version().c_str(), stdout);
        return 0;
    }
    CSimLog log;
    // An empty path means the option was not given, and the log is then left unopened.
    if (!options.logPath.empty() && !log.Open(options.logPath))
        return Fail("cannot write the log file " + options.logPath);
    CScenario scenario;
    if (!options.scenarioPath.empty() && !scenario.Load(options.scenarioPath, error))
        return Fail(error);
    CFaultSet faults;
    for (const std::string& fault : options.faults)
        faults.Add(fault, error);
    CRouterState state(options.router);
    // The server keeps references to state, faults, log and scenario, so they are declared before
    // it and destroyed after it. The options it copies.
    CSimServer server(options, state, faults, log, scenario);
    return server.Run();
}
