/*
 * Builds the text of console answers from a set of readings that the caller passes in. The
 * functions keep no state between calls and change nothing in the router. They return only the
 * body with its line ends; the caller adds the prompt and the action.
 */
#include "tools/routersim/ConsoleReports.h"

#include "tools/routersim/SimText.h"

namespace {

const std::string kPppStatus = "PPP 1: Status              :";
const std::string kPppConnectedTime = "PPP 1: Connected time      :";
const std::string kPppReceived = "PPP 1: Received            :";
const std::string kPppTransmitted = "PPP 1: Transmitted         :";
const std::string kPppLocalAddress = "PPP 1: IPCP: local options : IP address=";
const std::string kPppRemoteAddress = "PPP 1: IPCP: remote options: IP address=";
const std::string kPppMru = "PPP 1: LCP: MRU             :";
const std::string kBytes = "bytes";
const std::string kNetworkLoad = "NP";
const std::string kProcessorLoad = "PP";
const std::string kUp = "up ";
static_assert(sizeof("PPP 1: Connected time      :") - 1 == 28);
static_assert(sizeof("PPP 1: Received            :") - 1 == 28);
static_assert(sizeof("PPP 1: Transmitted         :") - 1 == 28);
static_assert(sizeof("PPP 1: IPCP: local options : IP address=") - 1 == 40);

} // namespace

std::string CConsoleReports::PppInfo(const SRouterReadings& readings)
{
    std::string text = kPppStatus + (readings.linkUp ? " Connected\n" : " Disconnected\n");
    // The age is printed only while the link is up; the counters and addresses below appear in
    // both states.
    if (readings.linkUp)
        text += kPppConnectedTime + " " + CSimText::ClockDuration(readings.connectedSeconds) + "\n";
    text += kPppReceived + " " + std::to_string(readings.bytesDown) + " " + kBytes + "\n";
    text += kPppTransmitted + " " + std::to_string(readings.bytesUp) + " " + kBytes + "\n";
    text += kPppMru + " 1492\n";
    // The address labels end in "=", so the value follows without the blank that the other lines
    // add.
    text += kPppLocalAddress + readings.ip + "\n";
    text += kPppRemoteAddress + readings.peer + "\n";
    return text;
}

std::string CConsoleReports::ChipsCpu(const SRouterReadings& readings)
{
    // Two letters and five blanks take the same seven columns as "Chip" and its three blanks, so
    // the loads start under "Load": a networkLoad of 7 gives "NP     7%".
    return "Chip   Load\n"
           "----   ----\n" +
           kNetworkLoad + "     " + std::to_string(readings.networkLoad) + "%\n" + kProcessorLoad +
           "     " + std::to_string(readings.processorLoad) + "%\n";
}

std::string CConsoleReports::Uptime(const SRouterReadings& readings)
{
    return " " + CSimText::TimeOfDay(readings.clock) + " " + kUp +
           CSimText::WordDuration(readings.uptimeSeconds) + "\n";
}

std::string CConsoleReports::Restarting()
{
    return "The system is going down for a restart.\n";
}
