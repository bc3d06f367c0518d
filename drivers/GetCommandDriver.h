#pragma once

#include "drivers/DialectDriver.h"

#include <ctime>
#include <string>

// The routers with a shell prompt ending in "$" whose status commands all begin with "get".
// The byte counters have accumulated since a reset time printed as a date; the routers report no
// utilisation.
class CGetCommandDriver : public CDialectDriver
{
public:
    static constexpr char kLoginPrompt[] = "login:";
    static constexpr char kPasswordPrompt[] = "password:";
    static constexpr char kShellPrompt[] = "$";

    static constexpr char kSystemCommand[] = "get system";
    static constexpr char kUptimeLabel[] = "UpTime(HH:MM:SS):";
    static constexpr char kPaddedUptimeLabel[] = "UpTime(HH:MM:SS)     :";
    static constexpr char kSystemTimeLabel[] = "System Time :";

    static constexpr char kLineCommand[] = "get dsl params";
    static constexpr char kDownstreamRatesLabel[] = "AS0(kbps):";
    static constexpr char kUpstreamRatesLabel[] = "LS0(kbps):";
    static constexpr char kZeroRate[] = "0";

    static constexpr char kCountersCommand[] = "get atm vc stats";
    static constexpr char kReceivedLabel[] = "Bytes Received count     : ";
    static constexpr char kTransmittedLabel[] = "Bytes Transmitted count  : ";
    static constexpr char kLastResetLabel[] = "Last Reset Time(sec)     :";
    static constexpr char kBlank[] = " ";

    static constexpr char kInterfaceCommand[] = "get interface stats ifname ppp-0";
    static constexpr char kInterfaceUpText[] = "Operational Status         : Up";
    static constexpr char kLastChangeLabel[] = "Time since Last Change(sec): ";
    static constexpr char kErrorText[] = "Error:";

    static constexpr char kAddressCommand[] = "get ppp ipinfo";
    static constexpr char kAddressLabel[] = "Self Ip Address : ";

    CGetCommandDriver();

    bool Login(const std::string& userName, const std::string& password) override;
    bool ReadRouterInfo(CRouterInfo& info) override;

    // The sum of the first two digit runs of the text, in decimal; false when there are fewer
    // than two, when the first ends the text or when a run or the sum is too large.
    static bool SumTwoNumbers(const std::string& text, std::string& sum);
    // A 24-byte date such as "Tue Mar 04 09:05:01 2025".
    static bool ParseTextDateTime(const std::string& text, std::time_t& result);
    // "Jan" to "Dec" give 1 to 12, anything else -1.
    static int MonthNumber(const std::string& text);
    // later - earlier in seconds; -1 when either text is not a date.
    static int SecondsBetween(const std::string& earlierText, const std::string& laterText);

private:
    struct SPollValues;
    enum class EStep
    {
        Failed,  // the poll fails
        Offline, // the poll reports offline
        Next,    // the poll goes on
    };

    bool Command(const std::string& command, std::string& answer);
    bool ReadUptime(const std::string& systemAnswer, SPollValues& poll);
    EStep ReadLineRates(SPollValues& poll);
    EStep ReadCounters(const std::string& systemAnswer, SPollValues& poll);
    EStep ReadConnectionTime(SPollValues& poll);
    bool ReadAddress(SPollValues& poll);
};
