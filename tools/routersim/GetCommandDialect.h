/*
 * Declares a console dialect that keeps its place in the dialogue, the user name and its command
 * table in the object between inputs, with separate methods for the two login steps and for each
 * report.
 */
#pragma once

#include "tools/routersim/DialectBase.h"

// A router with a "login:"/"password:" shell whose commands all begin with "get" and whose
// prompt ends in "$".
class CGetCommandDialect : public CDialectBase
{
public:
    CGetCommandDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    SAnswer Greeting() override;
    EInputMode Mode() const override;
    SAnswer Handle(const std::string& input) override;

private:
    enum class EStep
    {
        Login,
        Password,
        Shell,
    };
    SAnswer OnLogin(const std::string& input);
    SAnswer OnPassword(const std::string& input);
    std::string LoginPrompt() const;
    std::string Prompt() const;
    std::string System() const;
    std::string DslParams() const;
    std::string AtmStats() const;
    std::string PppInterface() const;
    std::string PppAddresses() const;

    // This value holds from construction on, before Greeting() or Handle() has been called.
    EStep step = EStep::Login;
    std::string user;
    std::vector<SCommand> commands;
};
