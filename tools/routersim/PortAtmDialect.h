#pragma once

#include "tools/routersim/ConsoleEnableDialect.h"

// The console-enable family's variant that also reports the ATM port's bit rates with
// "port atm show"; a rate of 0 means the line is down.
class CPortAtmDialect : public CConsoleEnableDialect
{
public:
    CPortAtmDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

private:
    std::string PortStatus() const;
};
