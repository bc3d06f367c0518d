#pragma once

#include "drivers/DialectDriver.h"

#include <cstddef>
#include <ctime>
#include <string>

// The routers that log in either with a single "Login:" prompt (then every answer ends with "#")
// or with "Username:" and "Password:" (then with "->"), and report their connection with
// "remote stats". They report no utilisation; the uptime is the difference of two clock texts.
class CRemoteStatsDriver : public CDialectDriver
{
public:
    static constexpr char kLoginPrompt[] = "Login:";
    static constexpr char kUserNamePrompt[] = "Username:";
    static constexpr char kPasswordPrompt[] = "Password:";
    static constexpr char kLoginFormPrompt[] = "#";
    static constexpr char kUserNameFormPrompt[] = "->";

    static constexpr char kInterfacesCommand[] = "ifs";
    static constexpr char kFirstRateLabel[] = "ATM-VC/2";
    static constexpr char kSecondRateLabel[] = "to internet\r\n";
    static constexpr char kRateUnit[] = "kb";
    static constexpr char kZeroRate[] = "0";

    static constexpr char kRemoteStatsCommand[] = "remote stats";
    static constexpr char kConnectedText[] = "currently connected";
    static constexpr char kPortTimeLabel[] = "On port ATM-VC/2..................... ";
    static constexpr char kTotalTimeLabel[] = "Total connect time...................";
    static constexpr char kBytesInLabel[] = "Total bytes in.......................";
    static constexpr char kBytesOutLabel[] = "Total bytes out......................";
    static constexpr char kBlank[] = " ";

    static constexpr char kAddressesCommand[] = "ipifs";
    static constexpr char kAddressLineLabel[] = "MLPPORT";
    static constexpr char kAddressEnd[] = "(";

    static constexpr char kTimeCommand[] = "time";
    static constexpr char kBootTimeLabel[] = "Boot Time:";
    static constexpr char kCurrentTimeLabel[] = "Current time:";

    CRemoteStatsDriver();

    bool Login(const std::string& userName, const std::string& password) override;
    bool ReadRouterInfo(CRouterInfo& info) override;

    // The next run of digits from `position` on, and the position after it; -1 when the text
    // ends first or the run is too long for a number.
    static int NextNumber(const std::string& text, std::size_t& position);
    // Month, day, year, hour, minute and second, in that order, whatever stands between them.
    static bool ParseNumericDateTime(const std::string& text, std::time_t& result);
    // later - earlier in seconds; -1 when either text is not a date.
    static int SecondsBetween(const std::string& earlierText, const std::string& laterText);

private:
    struct SConnection;

    bool Command(const std::string& command, std::string& answer);
    static bool ParseConnection(const std::string& statsAnswer, SConnection& connection);
    bool ReadAddress(std::string& address);
    bool ReadUptime(int& uptimeSeconds);

    // The prompt that ends every answer, decided by the login form; empty until then.
    std::string commandPrompt;
};
