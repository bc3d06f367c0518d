#pragma once

#include "tools/routersim/DialectBase.h"

// A router whose telnet login leads to a numbered menu; entry 9 opens the command console.
// Three login forms: user name and password, password alone, or none (the console then asks
// for the password after entry 9).
class CMenuConsoleDialect : public CDialectBase
{
public:
    CMenuConsoleDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    SAnswer Greeting() override;
    EInputMode Mode() const override;
    SAnswer Handle(const std::string& input) override;

private:
    enum class EStep
    {
        UserName,
        Password,
        LoginPassword,
        Menu,
        ConsolePassword,
        Console,
    };
    SAnswer OnUserName(const std::string& input);
    SAnswer OnPassword(const std::string& input);
    SAnswer OnMenuKey(const std::string& key);
    SAnswer OnConsolePassword(const std::string& input);
    SAnswer ShowMenu(const std::string& before);
    SAnswer OpenConsole();
    std::string ConsolePrompt() const;
    std::string LineStatus() const;

    EStep step = EStep::UserName;
    std::string user;
    std::vector<SCommand> commands;
};
