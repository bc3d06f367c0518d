/*
 * Picks the dialogue class by the dialect of the configured model and hands the caller sole
 * ownership of a new object. The state and faults are passed on by reference, so they have to
 * outlive it.
 */
#include "tools/routersim/DialectFactory.h"

#include "tools/routersim/ConsoleEnableDialect.h"
#include "tools/routersim/GetCommandDialect.h"
#include "tools/routersim/HomeShellDialect.h"
#include "tools/routersim/MenuConsoleDialect.h"
#include "tools/routersim/PortAtmDialect.h"
#include "tools/routersim/RemoteStatsDialect.h"

std::unique_ptr<IDialect> CDialectFactory::Create(const SConsoleSetup& setup, CRouterState& state,
                                                  CFaultSet& faults)
{
    switch (setup.model.dialect) {
    case EDialect::MenuConsole:
        return std::make_unique<CMenuConsoleDialect>(setup, state, faults);
    case EDialect::RemoteStats:
        return std::make_unique<CRemoteStatsDialect>(setup, state, faults);
    case EDialect::GetCommand:
        return std::make_unique<CGetCommandDialect>(setup, state, faults);
    case EDialect::HomeShell:
        return std::make_unique<CHomeShellDialect>(setup, state, faults);
    case EDialect::ConsoleEnable:
        return std::make_unique<CConsoleEnableDialect>(setup, state, faults);
    case EDialect::PortAtm:
        // Leaves the switch for the return below, which gives the function a result on every path
        // without a default label.
        break;
    }
    return std::make_unique<CPortAtmDialect>(setup, state, faults);
}
