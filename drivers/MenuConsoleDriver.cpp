/*
 * Reaches a command console through a numbered menu, then polls the router from there. The first
 * prompt decides between two login forms, and that choice is remembered because opening the
 * console differs as well. Login must therefore run before EnterCommandMode, which uses up the
 * stored password.
 */
#include "drivers/MenuConsoleDriver.h"

CMenuConsoleDriver::CMenuConsoleDriver() : CConsoleDriver(kRestartCommand) {}

bool CMenuConsoleDriver::Login(const std::string& userName, const std::string& password)
{
    CAnswer answer(*this);
    if (!Await(answer, kCredentialPrompt))
        return false;
    if (Contains(answer, kUserNamePrompt))
        return LoginWithUserName(userName, password);
    return LoginWithPassword(answer, password);
}

bool CMenuConsoleDriver::LoginWithUserName(const std::string& userName, const std::string& password)
{
    askedUserName = true;
    CAnswer answer(*this);
    if (!SendAndAwait(userName, kCredentialPrompt, answer) || !Contains(answer, kPasswordPrompt))
        return false;
    return SendAndAwait(password, kCredentialPrompt, answer) && Contains(answer, kMenuPrompt);
}

bool CMenuConsoleDriver::LoginWithPassword(const std::string& firstAnswer,
                                           const std::string& password)
{
    consolePassword = password;
    // A copy is needed because SendAndAwait overwrites the answer. If no password was asked for,
    // the final menu test looks at the first answer itself.
    std::string answer = firstAnswer;
    // A router that shows its menu straight away is logged in without a word sent.
    if (Contains(answer, kLoginPasswordPrompt) &&
        !SendAndAwait(password, kCredentialPrompt, answer))
        return false;
    return Contains(answer, kMenuPrompt);
}

bool CMenuConsoleDriver::EnterCommandMode()
{
    const bool reached = OpenConsole();
    // The password is not needed any more, whatever happened.
    consolePassword.clear();
    // With the password cleared, opening the console again in the password form needs a new Login
    // first.
    return reached;
}

bool CMenuConsoleDriver::OpenConsole()
{
    if (!SendKey(kConsoleMenuKey))
        return false;
    // After the menu key, the user name form waits straight for the console prompt, while the
    // other form must answer a second password prompt.
    if (!askedUserName)
        return OpenConsoleWithPassword();
    CAnswer answer(*this);
    return Await(answer, kConsolePrompt) && ConsoleCommand(kHomeCommand, answer);
}

bool CMenuConsoleDriver::OpenConsoleWithPassword()
{
    CAnswer answer(*this);
    if (!Await(answer, kCredentialPrompt) || !Contains(answer, kConsolePasswordPrompt))
        return false;
    return ConsoleCommand(consolePassword, answer) && ConsoleCommand(kHomeCommand, answer);
}

bool CMenuConsoleDriver::ReadRouterInfo(CRouterInfo& info)
{
    SPollValues poll;
    CAnswer lineAnswer(*this);
    if (!ConsoleCommand(kLineStatusCommand, lineAnswer))
        return false;
    // Without the connect text the rates and the PPP link are skipped, but loads and uptime are
    // still read and reported.
    if (Contains(lineAnswer, kModemConnected)) {
        if (!ReadLineRates(lineAnswer, kDownloadLabel, kUploadLabel, kKbpsUnit, poll) ||
            !ReadPppLink(poll))
            return false;
    }
    return ReadLoads(poll) && ReadUptime(kUptimeForm, poll) && Report(info, poll);
}
