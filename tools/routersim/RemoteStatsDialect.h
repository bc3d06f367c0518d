#pragma once

#include "tools/routersim/DialectBase.h"

// A router with two telnet logins: "Login:" taking the password alone (prompt "#"), or
// "Username:" and "Password:" (prompt "->"). It reports interfaces, the remote connection's
// statistics, IP interfaces and its clock.
class CRemoteStatsDialect : public CDialectBase
{
public:
    CRemoteStatsDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    SAnswer Greeting() override;
    EInputMode Mode() const override;
    SAnswer Handle(const std::string& input) override;

private:
    enum class EStep
    {
        UserName,
        Password,
        Commands,
    };
    SAnswer OnUserName(const std::string& input);
    SAnswer OnPassword(const std::string& input);
    std::string FirstPrompt() const;
    std::string Prompt() const;
    std::string Interfaces() const;
    std::string RemoteStats() const;
    std::string IpInterfaces() const;
    std::string Time() const;

    EStep step = EStep::Password;
    std::string user;
    std::vector<SCommand> commands;
};
