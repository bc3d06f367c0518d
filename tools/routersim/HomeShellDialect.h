#pragma once

#include "tools/routersim/DialectBase.h"

// A router that asks for a password alone and then offers its "> " shell; "system" tells how
// long it has been up.
class CHomeShellDialect : public CDialectBase
{
public:
    CHomeShellDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    SAnswer Greeting() override;
    EInputMode Mode() const override;
    SAnswer Handle(const std::string& input) override;

private:
    std::string Prompt() const;
    std::string LineRate() const;
    std::string SystemReport() const;

    bool loggedIn = false;
    std::vector<SCommand> commands;
};
