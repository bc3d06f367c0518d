#pragma once

#include "drivers/ConsoleDriver.h"

#include <string>

// The routers whose telnet login leads to a numbered menu; entry 9 opens the command console.
// The login asks either for a user name and a password, or for a password only, in which case
// the console asks for the password once more.
class CMenuConsoleDriver : public CConsoleDriver
{
public:
    static constexpr char kUserNamePrompt[] = "Enter User Name:";
    static constexpr char kPasswordPrompt[] = "Enter Password:";
    static constexpr char kLoginPasswordPrompt[] = "password:";
    static constexpr char kMenuPrompt[] = "Enter Your Selection[1-9]:";
    static constexpr char kConsolePasswordPrompt[] = "Enter PASSWORD";
    static constexpr char kConsoleMenuKey[] = "9";
    static constexpr char kHomeCommand[] = "home";

    static constexpr char kLineStatusCommand[] = "bsp status";
    static constexpr char kModemConnected[] = "MODEM CONNECT.";
    static constexpr char kDownloadLabel[] = "Download:";
    static constexpr char kUploadLabel[] = "Upload:";

    CMenuConsoleDriver();

    bool Login(const std::string& userName, const std::string& password) override;
    bool EnterCommandMode() override;
    bool ReadRouterInfo(CRouterInfo& info) override;

private:
    bool LoginWithUserName(const std::string& userName, const std::string& password);
    bool LoginWithPassword(const std::string& firstAnswer, const std::string& password);
    bool OpenConsole();
    bool OpenConsoleWithPassword();

    // The login password, kept for the console's own password prompt.
    std::string consolePassword;
    // The login asked for a user name; the console then asks for no password.
    bool askedUserName = false;
};
