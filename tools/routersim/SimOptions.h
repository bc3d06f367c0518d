/*
 * Holds the settings of one simulator run, which CSimOptions::Parse fills in on top of the
 * defaults given here.
 */
#pragma once

#include "tools/routersim/ClientSession.h"
#include "tools/routersim/RouterState.h"

#include <string>
#include <vector>

struct SSimOptions
{
    SRouterSetup router;
    SSessionSetup session;
    std::string bind = "127.0.0.1";
    int port = 2323;
    int restartDowntimeMs = 3000;
    // Fault texts in the order they were given.
    std::vector<std::string> faults;
    std::string logPath;
    std::string scenarioPath;
    bool quitOnEof = false; // standard input closing ends the simulator
    // When help or version is set, Parse stopped early and did not look up the model.
    bool help = false;
    bool version = false;
};

// The simulator's command line.
class CSimOptions
{
public:
    static bool Parse(int argc, char** argv, SSimOptions& options, std::string& error);
    static std::string Help();
    static std::string Version();
};
