#pragma once

#include "tools/routersim/DialectBase.h"

// A router that logs in with "Login:" and "Password:" and shows its "> " prompt at once. Its
// lower-level commands (PPP, chips, uptime) work only inside the console that "console enable"
// opens, once an Enter has activated it, and "exit" leaves.
class CConsoleEnableDialect : public CDialectBase
{
public:
    CConsoleEnableDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    SAnswer Greeting() override;
    EInputMode Mode() const override;
    SAnswer Handle(const std::string& input) override;

protected:
    std::string TopPrompt() const;
    // Families with more top-level commands add them here.
    void AddTopCommand(SCommand command);

private:
    enum class EStep
    {
        Login,
        Password,
        Top,
        Activate, // "console enable" waits for an Enter
        Console,
    };
    SAnswer OnLogin(const std::string& input);
    SAnswer OnPassword(const std::string& input);
    std::string ConsolePrompt() const;
    std::string LineRate() const;

    EStep step = EStep::Login;
    std::string user;
    std::vector<SCommand> topCommands;
    std::vector<SCommand> consoleCommands;
};
