#pragma once

#include "drivers/DialectDriver.h"

#include <string>

class CRouterInfo;

// The poll steps shared by the routers whose command console ends every answer with "> ": the
// PPP link, the processor loads, the uptime and the report that ends a poll. Each console
// dialect strings these steps together with its own line-status command.
class CConsoleDriver : public CDialectDriver
{
public:
    static constexpr char kConsolePrompt[] = "> ";

    // The PPP link.
    static constexpr char kPppCommand[] = "ppp 1 info all";
    static constexpr char kConnectedTimeLabel[] = "PPP 1: Connected time      :";
    static constexpr char kReceivedLabel[] = "PPP 1: Received            :";
    static constexpr char kTransmittedLabel[] = "PPP 1: Transmitted         :";
    static constexpr char kBytesUnit[] = "bytes";
    static constexpr char kLocalAddressLabel[] = "PPP 1: IPCP: local options : IP address=";

    // The processor loads.
    static constexpr char kProcessorCommand[] = "chips cpu";
    static constexpr char kNetworkLoadLabel[] = "NP";
    static constexpr char kProcessorLoadLabel[] = "PP";
    static constexpr char kPercentSign[] = "%";

    // The uptime, in the two forms the consoles print it.
    static constexpr char kUptimeCommand[] = "uptime";
    static constexpr char kUptimeLabel[] = "up ";
    static constexpr char kSystemCommand[] = "system";
    static constexpr char kSystemUpLabel[] = "system is up";

    // The line rates of the "adsl show rate" consoles.
    static constexpr char kAdslRateCommand[] = "adsl show rate";
    static constexpr char kDownstreamRateLabel[] = "Downstream Bit Rate :";
    static constexpr char kUpstreamRateLabel[] = "Upstream   Bit Rate :";
    static constexpr char kKbpsUnit[] = "Kbps";

    struct SUptimeForm
    {
        const char* command;
        const char* startLabel;
    };
    static constexpr SUptimeForm kUptimeForm{kUptimeCommand, kUptimeLabel};
    static constexpr SUptimeForm kSystemForm{kSystemCommand, kSystemUpLabel};

protected:
    // The values of one poll; nothing is kept from one poll to the next.
    struct SPollValues
    {
        bool lineUp = false;        // line and PPP link both up: the readings are online
        bool lineRatesRead = false; // the line itself is up
        std::string downRate;
        std::string upRate;
        int connectedSeconds = -1;
        std::string receivedBytes;
        std::string transmittedBytes;
        std::string ipAddress;
        std::string networkLoad;
        std::string processorLoad;
        int uptimeSeconds = -1;
    };

    using CDialectDriver::CDialectDriver;

    // Sends one console command and awaits the console prompt.
    bool ConsoleCommand(const std::string& command, std::string& answer);

    // Cuts both line rates out of a line-status answer; the line is then taken to be up.
    static bool ReadLineRates(const std::string& answer, const char* downLabel, const char* upLabel,
                              const char* endLabel, SPollValues& poll);

    // The PPP link; a missing connected time means the link is down, which is no failure.
    bool ReadPppLink(SPollValues& poll);

    // The processor step, whole or in its two halves.
    bool ReadLoads(SPollValues& poll);
    bool ReadProcessorAnswer(std::string& answer);
    static bool ParseLoads(const std::string& answer, SPollValues& poll);

    // The uptime step, whole or in its two halves.
    bool ReadUptime(const SUptimeForm& form, SPollValues& poll);
    bool ReadUptimeAnswer(const SUptimeForm& form, std::string& answer);
    static bool ParseUptime(const SUptimeForm& form, const std::string& answer, SPollValues& poll);

    // Ends the poll: online readings while the line and the link are up, else offline ones.
    static bool Report(CRouterInfo& info, const SPollValues& poll);
};
