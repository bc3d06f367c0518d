#pragma once

#include "drivers/ConsoleDriver.h"

#include <string>

// The routers that ask for a password only and reach their command console with "home".
class CHomeShellDriver : public CConsoleDriver
{
public:
    static constexpr char kPasswordPrompt[] = "password:";
    static constexpr char kHomeCommand[] = "home";
    // Here the presence of a text means the line is down.
    static constexpr char kLineDownText[] = "ADSL is NOT connected";

    CHomeShellDriver();

    // The user name is never sent: these routers ask for none.
    bool Login(const std::string& userName, const std::string& password) override;
    bool EnterCommandMode() override;
    bool ReadRouterInfo(CRouterInfo& info) override;
};
