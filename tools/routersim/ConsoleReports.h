#pragma once

#include "tools/routersim/RouterState.h"

#include <string>

// The answers that the "> " consoles of several router families print alike.
class CConsoleReports
{
public:
    // "ppp 1 info all": state, age, counters and addresses of PPP link 1. Without a connection
    // the connected-time line is absent.
    static std::string PppInfo(const SRouterReadings& readings);
    // "chips cpu": the network processor (NP) and protocol processor (PP) loads.
    static std::string ChipsCpu(const SRouterReadings& readings);
    // "uptime": the clock and the time since boot in words.
    static std::string Uptime(const SRouterReadings& readings);
    // Printed by a restart command before the router goes away.
    static std::string Restarting();
};
