/*
 * Runs the steps of one console poll: each sends a command, cuts labelled fields out of the answer
 * and stores them in a shared SPollValues. A step returns false when its answer cannot be used,
 * and Report turns the collected values into the record's update. The rate step has to come before
 * the PPP step, because it sets lineUp and the PPP step may clear it again.
 */
#include "drivers/ConsoleDriver.h"

#include "core/RouterInfo.h"

bool CConsoleDriver::ConsoleCommand(const std::string& command, std::string& answer)
{
    return SendAndAwait(command, kConsolePrompt, answer);
}

// Both flags are set only after both rates are found. A miss leaves them as they were, though
// downRate may already be filled.
bool CConsoleDriver::ReadLineRates(const std::string& answer, const char* downLabel,
                                   const char* upLabel, const char* endLabel, SPollValues& poll)
{
    if (!ExtractField(answer, poll.downRate, downLabel, endLabel) ||
        !ExtractField(answer, poll.upRate, upLabel, endLabel))
        return false;
    poll.lineUp = true;
    poll.lineRatesRead = true;
    return true;
}

bool CConsoleDriver::ReadPppLink(SPollValues& poll)
{
    CAnswer answer(*this);
    if (!ConsoleCommand(kPppCommand, answer))
        return false;

    std::string connectedTime;
    if (!ExtractField(answer, connectedTime, kConnectedTimeLabel, kLineFeed)) {
        poll.lineUp = false; // the line is up but no PPP connection is
        return true;
    }
    poll.connectedSeconds = ParseClockDuration(connectedTime);
    // A time that is present but cannot be parsed fails the step, unlike a missing one, which only
    // marks the link as down.
    if (poll.connectedSeconds == -1)
        return false;

    std::string address;
    // A miss here leaves lineUp as the rate step set it, so the values must not be reported as
    // online after a false return.
    if (!ExtractField(answer, poll.receivedBytes, kReceivedLabel, kBytesUnit) ||
        !ExtractField(answer, poll.transmittedBytes, kTransmittedLabel, kBytesUnit) ||
        !ExtractField(answer, address, kLocalAddressLabel, kLineFeed))
        return false;
    poll.ipAddress = AddressOrEmpty(address);
    return true;
}

bool CConsoleDriver::ReadLoads(SPollValues& poll)
{
    CAnswer answer(*this);
    return ReadProcessorAnswer(answer) && ParseLoads(answer, poll);
}

bool CConsoleDriver::ReadProcessorAnswer(std::string& answer)
{
    return ConsoleCommand(kProcessorCommand, answer);
}

bool CConsoleDriver::ParseLoads(const std::string& answer, SPollValues& poll)
{
    return ExtractField(answer, poll.networkLoad, kNetworkLoadLabel, kPercentSign) &&
           ExtractField(answer, poll.processorLoad, kProcessorLoadLabel, kPercentSign);
}

bool CConsoleDriver::ReadUptime(const SUptimeForm& form, SPollValues& poll)
{
    CAnswer answer(*this);
    return ReadUptimeAnswer(form, answer) && ParseUptime(form, answer, poll);
}

bool CConsoleDriver::ReadUptimeAnswer(const SUptimeForm& form, std::string& answer)
{
    return ConsoleCommand(form.command, answer);
}

// The form pairs a command with its label: kSystemForm sends "system" and reads from "system is
// up" to the line feed.
bool CConsoleDriver::ParseUptime(const SUptimeForm& form, const std::string& answer,
                                 SPollValues& poll)
{
    std::string uptime;
    if (!ExtractField(answer, uptime, form.startLabel, kLineFeed))
        return false;
    poll.uptimeSeconds = ParseWordDuration(uptime);
    return poll.uptimeSeconds != -1;
}

bool CConsoleDriver::Report(CRouterInfo& info, const SPollValues& poll)
{
    // A console that shows no rates says the line is down.
    info.SetLineUp(poll.lineRatesRead);
    // Rates without a PPP connection end here too: the line is shown as up, but the readings are
    // offline.
    if (!poll.lineUp)
        return info.UpdateOffline(poll.networkLoad, poll.processorLoad, poll.uptimeSeconds);
    // The consoles count the byte counters over the PPP connection itself.
    return info.UpdateOnline(poll.connectedSeconds, poll.connectedSeconds, poll.downRate,
                             poll.upRate, poll.receivedBytes, poll.transmittedBytes, poll.ipAddress,
                             poll.networkLoad, poll.processorLoad, poll.uptimeSeconds);
}
