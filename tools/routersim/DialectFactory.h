#pragma once

#include "tools/routersim/Dialect.h"
#include "tools/routersim/FaultSet.h"
#include "tools/routersim/RouterState.h"

#include <memory>

// Makes the console dialogue of a model for one connection.
class CDialectFactory
{
public:
    static std::unique_ptr<IDialect> Create(const SConsoleSetup& setup, CRouterState& state,
                                            CFaultSet& faults);
};
