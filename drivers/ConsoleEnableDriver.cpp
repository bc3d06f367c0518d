/*
 * Polls a router whose line rates are asked for before its console is enabled, and whose other
 * figures are read inside that console. ReadRouterInfo does the first part, and
 * FinishPollInConsole reads the rest, leaves the console and reports.
 */
#include "drivers/ConsoleEnableDriver.h"

CConsoleEnableDriver::CConsoleEnableDriver() : CConsoleDriver(kSystemRestartCommand) {}

bool CConsoleEnableDriver::Login(const std::string& userName, const std::string& password)
{
    CAnswer answer(*this);
    // The same prompt text is awaited for both name and password, so the content of the answer
    // must tell which one is being asked for.
    if (!Await(answer, kCredentialPrompt) || !Contains(answer, kLoginPrompt))
        return false;
    if (!SendAndAwait(userName, kCredentialPrompt, answer) || !Contains(answer, kPasswordPrompt))
        return false;
    return ConsoleCommand(password, answer);
}

bool CConsoleEnableDriver::ReadRouterInfo(CRouterInfo& info)
{
    SPollValues poll;
    CAnswer lineAnswer(*this);
    if (!ConsoleCommand(kAdslRateCommand, lineAnswer) || !EnableConsole())
        return false;
    // With the line down there are no rates to cut out; poll.lineUp keeps its initial false, which
    // also skips the PPP step.
    if (!Contains(lineAnswer, kLineDownText) &&
        !ReadLineRates(lineAnswer, kDownstreamRateLabel, kUpstreamRateLabel, kKbpsUnit, poll))
        return false;
    return FinishPollInConsole(info, poll);
}

bool CConsoleEnableDriver::EnableConsole()
{
    CAnswer answer(*this);
    return SendLineWithEmptyLine(kConsoleEnableCommand) && Await(answer, kConsolePrompt);
}

bool CConsoleEnableDriver::FinishPollInConsole(CRouterInfo& info, SPollValues& poll)
{
    if (poll.lineUp && !ReadPppLink(poll))
        return false;
    CAnswer processorAnswer(*this);
    CAnswer uptimeAnswer(*this);
    CAnswer exitAnswer(*this);
    // The answers are collected and the console is left before either is parsed, so unreadable
    // loads or uptime do not keep the exit command from being sent.
    if (!ReadProcessorAnswer(processorAnswer) || !ReadUptimeAnswer(kUptimeForm, uptimeAnswer) ||
        !ConsoleCommand(kConsoleExitCommand, exitAnswer))
        return false;
    return ParseLoads(processorAnswer, poll) && ParseUptime(kUptimeForm, uptimeAnswer, poll) &&
           Report(info, poll);
}
