/*
 * Drives routers that want only a password and then one command to reach their console. A poll
 * asks for the line state first and ends with loads, uptime and report.
 */
#include "drivers/HomeShellDriver.h"

CHomeShellDriver::CHomeShellDriver() : CConsoleDriver(kRestartCommand) {}

bool CHomeShellDriver::Login(const std::string& /*userName*/, const std::string& password)
{
    CAnswer answer(*this);
    if (!Await(answer, kCredentialPrompt) || !Contains(answer, kPasswordPrompt))
        return false;
    return ConsoleCommand(password, answer);
}

bool CHomeShellDriver::EnterCommandMode()
{
    CAnswer answer(*this);
    return ConsoleCommand(kHomeCommand, answer);
}

bool CHomeShellDriver::ReadRouterInfo(CRouterInfo& info)
{
    SPollValues poll;
    CAnswer lineAnswer(*this);
    if (!ConsoleCommand(kAdslRateCommand, lineAnswer))
        return false;
    // A line that is down is no failure: rates and PPP link are skipped, and the poll still goes
    // on to its report.
    if (!Contains(lineAnswer, kLineDownText)) {
        if (!ReadLineRates(lineAnswer, kDownstreamRateLabel, kUpstreamRateLabel, kKbpsUnit, poll) ||
            !ReadPppLink(poll))
            return false;
    }
    return ReadLoads(poll) && ReadUptime(kSystemForm, poll) && Report(info, poll);
}
