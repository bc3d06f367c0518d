#include "drivers/PortAtmDriver.h"

bool CPortAtmDriver::ReadRouterInfo(CRouterInfo& info)
{
    SPollValues poll;
    CAnswer portAnswer(*this);
    if (!ConsoleCommand(kPortCommand, portAnswer) ||
        !ReadLineRates(portAnswer, kReceiveRateLabel, kTransmitRateLabel, kLineFeed, poll) ||
        !EnableConsole())
        return false;
    // Whole texts are compared: "00" or "0 kbps" is not a zero rate.
    if (poll.downRate == kZeroRate || poll.upRate == kZeroRate)
        poll.lineUp = poll.lineRatesRead = false;
    return FinishPollInConsole(info, poll);
}
