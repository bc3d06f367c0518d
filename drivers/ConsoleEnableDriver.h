#pragma once

#include "drivers/ConsoleDriver.h"

#include <string>

// The routers that log in with a user name and a password straight to the prompt "> " and whose
// status commands work while the console is switched on with "console enable" and off with
// "exit".
class CConsoleEnableDriver : public CConsoleDriver
{
public:
    static constexpr char kLoginPrompt[] = "Login:";
    static constexpr char kPasswordPrompt[] = "Password:";
    static constexpr char kConsoleEnableCommand[] = "console enable";
    static constexpr char kConsoleExitCommand[] = "exit";
    static constexpr char kLineDownText[] = "DSL is not connect";

    CConsoleEnableDriver();

    bool Login(const std::string& userName, const std::string& password) override;
    bool ReadRouterInfo(CRouterInfo& info) override;

protected:
    // Switches the console on; its answer does not matter once the prompt is back.
    bool EnableConsole();
    // The rest of a poll with the console on: the PPP link while the line is up, the processor
    // and uptime answers, the console off again, then their figures and the report.
    bool FinishPollInConsole(CRouterInfo& info, SPollValues& poll);
};
