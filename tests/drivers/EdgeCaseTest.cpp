// Each case is a golden session with one router answer edited: where the dialogue stops, what
// was sent up to there, and how the poll ends.
#include "core/RouterModels.h"
#include "tests/drivers/DriverChecks.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The values follow the stages of a session: login, command mode, poll. A failure value means that
// the stages before it succeeded and that no later one was tried. Online and Offline both stand
// for a successful poll and differ in the connected flag the record ends with.
enum class EOutcome
{
    LoginFails,
    CommandModeFails,
    PollFails, // the record keeps what it had
    Online,
    Offline,
};

// Replace `from` by `to` in every answer to `line` ("" is what the router shows at connect).
struct SEdit
{
    // Compared as a whole with the line an answer belongs to, so "ppp 1" would not select the
    // answer to "ppp 1 info all". If the fixture answers the same line several times, each of
    // those answers is edited.
    std::string line;
    // Write line ends as a plain \n; the test turns them into CR LF. They also help to pin a text
    // down: "= 800\n" leaves "= 8000" alone, which a bare "= 800" would match too.
    std::string from;
    // Empty removes the text. Cases that cut out a prompt such as "> " use this to leave the
    // driver waiting for something that does not arrive.
    std::string to;
};

// Neither 0 nor -1 would do as the marker: 0 is an expected value in RemoteJustBooted and
// AtmReceiveRateDoubleZero, and -1 is what a record holds for a duration that is not known.
constexpr std::int32_t kUnchecked = -2;

// One row of the table: a fixture, the edits that spoil or vary it, and what the session must then
// look like from the outside. The fields with defaults come last, so that a row can leave them
// out.
struct SEdgeCase
{
    // Becomes part of the test name through CaseName, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    // A file name that CAnswerFile::Load looks up in the fixtures directory.
    const char* fixture;
    const char* model;
    // Applied one after the other, each to the result of the one before.
    // AtmTransmitRateMissingWhileDown needs two: the first sets the receive rate to 0, the second
    // renames the transmit label.
    std::vector<SEdit> edits;
    EOutcome outcome;
    // Compared exactly and in order, login included. This tells apart cases with the same outcome:
    // MenuProcessorLoadMissing stops at "chips cpu", whereas MenuNetworkLoadWithoutPercent fails
    // although all four poll commands went out.
    std::vector<std::string> lines; // every line sent in the session
    // Checked when given: the address, the downstream kbps, the uptime, the connection seconds.
    const char* ipAddress = nullptr;
    // Given in kbps as the router shows it; the record holds it times 1024, so 512 here stands for
    // a downRate of 524288.
    std::int32_t downKbps = kUnchecked;
    // In seconds: the 93784 of GetPaddedUptimeLabel is 26 hours, 3 minutes and 4 seconds.
    std::int32_t uptime = kUnchecked;
    std::int32_t connectionSeconds = kUnchecked;
};

// GoogleTest calls this to show the parameter of a failing case; without it the struct would
// appear as a dump of its bytes.
void PrintTo(const SEdgeCase& edge, std::ostream* out)
{
    *out << edge.name;
}

using Lines = std::vector<std::string>;

// Joins the lines of a login and a poll into one expected session. The left side is taken by
// value, so the shared constants stay as they are when several rows build on them.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The parentheses matter: with braces the string would consist of the two characters 42 and blank
// instead of 42 blanks. The label must be followed by exactly this many, as the rows with 41 and
// 43 show by failing the poll.
const std::string kAtmPad(42, ' ');

// Login sends the first two lines and EnterCommandMode the other two, so a session that stops
// after "9" has logged in and fails in command mode. These constants must stay above kCases, which
// copies them while the program starts; objects in one source file are initialised in the order
// they are written.
const Lines kMenuLogin = {"admin", "secret", "9", "home"};
// "ppp 1 info all" is left out when the first answer shows the line as down:
// MenuModemConnectWithoutFullStop expects "bsp status", "chips cpu" and "uptime", and still a
// successful poll.
const Lines kMenuPoll = {"bsp status", "ppp 1 info all", "chips cpu", "uptime"};
// The password is the login and "home" the step into command mode, which is why
// HomeHomeNeverAnswered fails there and not in the login.
const Lines kHomeLogin = {"secret", "home"};
// The uptime comes from the answer to "system" here, not from an "uptime" command as on the menu
// console.
const Lines kHomePoll = {"adsl show rate", "ppp 1 info all", "chips cpu", "system"};
// There is no line for command mode, since these routers show their prompt right after the login.
const Lines kEnableLogin = {"admin", "secret"};
// The console is entered and left within each poll. Leaving it is part of the reading: in
// EnableExitNeverAnswered all six lines go out and the poll still fails, because no prompt follows
// "exit".
const Lines kEnablePoll = {"adsl show rate", "console enable", "ppp 1 info all",
                           "chips cpu",      "uptime",         "exit"};
// Differs from kEnablePoll in the first command, whose rates also tell whether the line is up. A
// transmit rate of 0 gives Offline and skips "ppp 1 info all"; a receive rate written as 00 gives
// Online with 0 kbps.
const Lines kAtmPoll = {"port atm show", "console enable", "ppp 1 info all",
                        "chips cpu",     "uptime",         "exit"};
// "ifs" decides how the poll goes on: with a rate of 0kb the next and last command is "time",
// which gives the uptime.
const Lines kRemotePoll = {"ifs", "remote stats", "ipifs", "time"};
const Lines kGetLogin = {"admin", "secret"};
// An answer is not always checked in full when it arrives. Without its uptime label "get system"
// ends the poll at once, but a missing system time in the same answer shows only after "get atm vc
// stats".
const Lines kGetPoll = {"get system", "get dsl params", "get atm vc stats",
                        "get interface stats ifname ppp-0", "get ppp ipinfo"};

const char* const kMenu = "menu_console_line_up.txt";
const char* const kHome = "home_shell_line_up.txt";
const char* const kEnable = "console_enable_line_up.txt";
const char* const kAtm = "port_atm_line_up.txt";
// The login of this session asks for the password alone, so its rows start with "secret" and no
// user name. The form that asks for a user name has a fixture of its own.
const char* const kRemote = "remote_stats_connected.txt";
const char* const kGet = "get_command_online.txt";

// Values are matched to the fields by position. To reach a late field, a row must fill those
// before it, with nullptr or kUnchecked where nothing is to be checked: GetIpErrorOnly gives "",
// kUnchecked, kUnchecked and 540, and so checks the empty address and the connection seconds.
const SEdgeCase kCases[] = {
    // The menu console.
    {"MenuNoKnownPrompt",
     kMenu,
     "ASUS AAM6000BI",
     {{"", "Enter User Name: ", "Name: "}},
     EOutcome::LoginFails,
     {}},
    {"MenuCapitalPasswordPromptOnly",
     kMenu,
     "ASUS AAM6000BI",
     {{"", "Enter User Name: ", "Enter Password: "}},
     EOutcome::LoginFails,
     {}},
    {"MenuCapitalPasswordPromptWithMenu",
     "menu_console_no_password.txt",
     "ASUS AAM6000BI",
     {{"", "telnet service", "telnet service\nEnter Password: "}},
     EOutcome::Online,
     Lines{"9", "secret", "home"} + kMenuPoll},
    {"MenuNoPasswordPromptAfterUserName",
     kMenu,
     "ASUS AAM6000BI",
     {{"admin", "Enter Password: ", "Enter Passcode: "}},
     EOutcome::LoginFails,
     {"admin"}},
    {"MenuWrongPassword",
     kMenu,
     "ASUS AAM6000BI",
     {{"secret", "Enter Your Selection[1-9]: ", "Access denied: "}},
     EOutcome::LoginFails,
     {"admin", "secret"}},
    {"MenuConsoleAsksNoPassword",
     "menu_console_password_only.txt",
     "ASUS AAM6000EV",
     {{"9", "Enter PASSWORD: ", "Password: "}},
     EOutcome::CommandModeFails,
     {"secret", "9"}},
    {"MenuConsolePromptNeverComes",
     kMenu,
     "ASUS AAM6000BI",
     {{"9", "> ", ""}},
     EOutcome::CommandModeFails,
     {"admin", "secret", "9"}},
    {"MenuModemConnectWithoutFullStop",
     kMenu,
     "ASUS AAM6000BI",
     {{"bsp status", "MODEM CONNECT.", "MODEM CONNECT"}},
     EOutcome::Offline,
     kMenuLogin + Lines{"bsp status", "chips cpu", "uptime"}},
    {"MenuUploadMissing",
     kMenu,
     "ASUS AAM6000BI",
     {{"bsp status", "Upload:", "Up:"}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status"}},
    {"MenuUploadUnitMissing",
     kMenu,
     "ASUS AAM6000BI",
     {{"bsp status", "832 Kbps", "832 kbit/s"}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status"}},
    {"MenuConnectedTimeNotAClock",
     kMenu,
     "ASUS AAM6000BI",
     {{"ppp 1 info all", "0:12:34", "12 minutes"}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status", "ppp 1 info all"}},
    {"MenuReceivedWithoutBytesUnit",
     kMenu,
     "ASUS AAM6000BI",
     {{"ppp 1 info all", "7654321 bytes", "7654321"}},
     EOutcome::PollFails,
     kMenuLogin + kMenuPoll},
    {"MenuAddressLabelMissing",
     kMenu,
     "ASUS AAM6000BI",
     {{"ppp 1 info all", "local options : IP address=", "local address="}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status", "ppp 1 info all"}},
    {"MenuNoAddress",
     kMenu,
     "ASUS AAM6000BI",
     {{"ppp 1 info all", "IP address=81.2.3.4", "IP address= 0.0.0.0 "}},
     EOutcome::Online,
     kMenuLogin + kMenuPoll,
     ""},
    {"MenuNetworkLoadWithoutPercent",
     kMenu,
     "ASUS AAM6000BI",
     {{"chips cpu", "NP  12%", "NP  12"}},
     EOutcome::PollFails,
     kMenuLogin + kMenuPoll},
    {"MenuProcessorLoadMissing",
     kMenu,
     "ASUS AAM6000BI",
     {{"chips cpu", "PP 3 %", "CPU 3 %"}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status", "ppp 1 info all", "chips cpu"}},
    {"MenuPromptNeverComesAfterProcessor",
     kMenu,
     "ASUS AAM6000BI",
     {{"chips cpu", "> ", ""}},
     EOutcome::PollFails,
     kMenuLogin + Lines{"bsp status", "ppp 1 info all", "chips cpu"}},
    {"MenuUptimeLabelMissing",
     kMenu,
     "ASUS AAM6000BI",
     {{"uptime", "System up 3", "System running 3"}},
     EOutcome::PollFails,
     kMenuLogin + kMenuPoll},
    {"MenuUptimeWithOneNumber",
     kMenu,
     "ASUS AAM6000BI",
     {{"uptime", "3 days, 4 hours, 5 minutes", "3 days"}},
     EOutcome::PollFails,
     kMenuLogin + kMenuPoll},

    // The home shell.
    {"HomeCapitalPasswordPrompt",
     kHome,
     "SAR703",
     {{"", "Enter password: ", "Enter Password: "}},
     EOutcome::LoginFails,
     {}},
    {"HomeWrongPassword",
     kHome,
     "SAR703",
     {{"secret", "SAR703> ", "Password incorrect"}},
     EOutcome::LoginFails,
     {"secret"}},
    {"HomeNeitherLineText",
     kHome,
     "SAR703",
     {{"adsl show rate", "Downstream Bit Rate :", "Downstream rate :"}},
     EOutcome::PollFails,
     kHomeLogin + Lines{"adsl show rate"}},
    {"HomeUpstreamLabelWithOneSpace",
     kHome,
     "SAR703",
     {{"adsl show rate", "Upstream   Bit Rate :", "Upstream Bit Rate :"}},
     EOutcome::PollFails,
     kHomeLogin + Lines{"adsl show rate"}},
    {"HomeSystemWithoutUptime",
     kHome,
     "SAR703",
     {{"system", "The system is up", "The system has run for"}},
     EOutcome::PollFails,
     kHomeLogin + kHomePoll},
    {"HomeHomeNeverAnswered",
     kHome,
     "SAR703",
     {{"home", "SAR703> ", ""}},
     EOutcome::CommandModeFails,
     {"secret", "home"}},

    // The console-enable routers.
    {"EnableLowerCaseLogin",
     kEnable,
     "SAR705",
     {{"", "Login: ", "login: "}},
     EOutcome::LoginFails,
     {}},
    {"EnableLowerCasePassword",
     kEnable,
     "SAR705",
     {{"admin", "Password: ", "password: "}},
     EOutcome::LoginFails,
     {"admin"}},
    {"EnableWrongPassword",
     kEnable,
     "SAR715",
     {{"secret", "SAR715> ", "Login incorrect"}},
     EOutcome::LoginFails,
     {"admin", "secret"}},
    {"EnableLineDownFollowedByLetters",
     kEnable,
     "SAR705",
     {{"adsl show rate", "Downstream", "DSL is not connectable\nDownstream"}},
     EOutcome::Offline,
     kEnableLogin + Lines{"adsl show rate", "console enable", "chips cpu", "uptime", "exit"}},
    {"EnableConsolePromptNeverComes",
     kEnable,
     "SAR705",
     {{"console enable", "> ", ""}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"adsl show rate", "console enable"}},
    {"EnableRatesMissing",
     kEnable,
     "SAR705",
     {{"adsl show rate", "Downstream Bit Rate :", "Down :"}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"adsl show rate", "console enable"}},
    {"EnablePppFails",
     kEnable,
     "SAR705",
     {{"ppp 1 info all", "0:12:34", "soon"}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"adsl show rate", "console enable", "ppp 1 info all"}},
    {"EnableProcessorWithoutNetworkLoad",
     kEnable,
     "SAR705",
     {{"chips cpu", "NP 2%", "NQ 2%"}},
     EOutcome::PollFails,
     kEnableLogin + kEnablePoll},
    {"EnableUptimeWithoutLabel",
     kEnable,
     "SAR705",
     {{"uptime", "up 5 hours", "running 5 hours"}},
     EOutcome::PollFails,
     kEnableLogin + kEnablePoll},
    {"EnableExitNeverAnswered",
     kEnable,
     "SAR705",
     {{"exit", "> ", ""}},
     EOutcome::PollFails,
     kEnableLogin + kEnablePoll},

    // The port-ATM routers.
    {"AtmTransmitRateMissingWhileDown",
     kAtm,
     "SAR715-PW",
     {{"port atm show", "= 8000", "= 0"}, {"port atm show", "TxBitRate", "TxCellRate"}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"port atm show"}},
    {"AtmReceiveRateDoubleZero",
     kAtm,
     "SAR715-PV",
     {{"port atm show", "= 8000", "= 00"}},
     EOutcome::Online,
     kEnableLogin + kAtmPoll,
     nullptr,
     0},
    {"AtmTransmitRateZero",
     kAtm,
     "SAR715-PV",
     {{"port atm show", "= 800\n", "= 0\n"}},
     EOutcome::Offline,
     kEnableLogin + Lines{"port atm show", "console enable", "chips cpu", "uptime", "exit"}},
    {"AtmRateWithUnit",
     kAtm,
     "SAR715-PV-W",
     {{"port atm show", "= 8000", "= 8000 kbps"}},
     EOutcome::PollFails,
     kEnableLogin + kAtmPoll},
    {"AtmLabelWith41Spaces",
     kAtm,
     "SAR715-PW",
     {{"port atm show", "RxBitRate" + kAtmPad, "RxBitRate" + kAtmPad.substr(1)}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"port atm show"}},
    {"AtmLabelWith43Spaces",
     kAtm,
     "SAR715-PW",
     {{"port atm show", "TxBitRate" + kAtmPad, "TxBitRate " + kAtmPad}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"port atm show"}},
    {"AtmConsolePromptNeverComes",
     kAtm,
     "SAR715-PW",
     {{"console enable", "> ", ""}},
     EOutcome::PollFails,
     kEnableLogin + Lines{"port atm show", "console enable"}},

    // The remote-stats router.
    {"RemoteBothLoginPrompts",
     kRemote,
     "Efficient Networks 5861",
     {{"", "Login: ", "Username: Login: "}},
     EOutcome::Online,
     Lines{"secret"} + kRemotePoll},
    {"RemoteNeitherLoginPrompt",
     kRemote,
     "Efficient Networks 5861",
     {{"", "Login: ", "Name: "}},
     EOutcome::LoginFails,
     {}},
    {"RemoteLoginFormWrongPassword",
     kRemote,
     "Efficient Networks 5861",
     {{"secret", "5861#", "Login incorrect"}},
     EOutcome::LoginFails,
     {"secret"}},
    {"RemoteUserNameFormLowerCasePassword",
     "remote_stats_username_form.txt",
     "Efficient Networks 5861",
     {{"admin", "Password: ", "password: "}},
     EOutcome::LoginFails,
     {"admin"}},
    {"RemoteRateZero",
     kRemote,
     "Efficient Networks 5861",
     {{"ifs", "8000kb", "0kb"}},
     EOutcome::Offline,
     {"secret", "ifs", "time"}},
    {"RemoteSecondRateMissing",
     kRemote,
     "Efficient Networks 5861",
     {{"ifs", "to internet\n", "to the internet "}},
     EOutcome::Offline,
     {"secret", "ifs", "time"}},
    {"RemoteNoPppInterface",
     kRemote,
     "Efficient Networks 5861",
     {{"ipifs", "MLPPORT", "ETH/2"}},
     EOutcome::Online,
     Lines{"secret"} + kRemotePoll,
     ""},
    {"RemotePppInterfaceWithoutBracket",
     kRemote,
     "Efficient Networks 5861",
     {{"ipifs", "(255.255.255.255)", "255.255.255.255"}},
     EOutcome::PollFails,
     {"secret", "ifs", "remote stats", "ipifs"}},
    {"RemoteNoAddress",
     kRemote,
     "Efficient Networks 5861",
     {{"ipifs", "81.2.3.4 (", "0.0.0.0 ("}},
     EOutcome::Online,
     Lines{"secret"} + kRemotePoll,
     ""},
    {"RemotePortTimeNotAClock",
     kRemote,
     "Efficient Networks 5861",
     {{"remote stats", "0:42:10 since", "42:10 since"}},
     EOutcome::PollFails,
     {"secret", "ifs", "remote stats"}},
    {"RemoteBytesInNotDigits",
     kRemote,
     "Efficient Networks 5861",
     {{"remote stats", "7654321", "7.6M"}},
     EOutcome::PollFails,
     Lines{"secret"} + kRemotePoll},
    {"RemoteClockSetBack",
     kRemote,
     "Efficient Networks 5861",
     {{"time", "Current time: 03/14/2025 11:30:00", "Current time: 03/14/2025 09:30:00"}},
     EOutcome::PollFails,
     Lines{"secret"} + kRemotePoll},
    // A router that has just booted: an uptime of 0 s is a reading, not a failure.
    {"RemoteJustBooted",
     kRemote,
     "Efficient Networks 5861",
     {{"time", "Current time: 03/14/2025 11:30:00", "Current time: 03/14/2025 10:00:00"}},
     EOutcome::Online,
     Lines{"secret"} + kRemotePoll,
     "81.2.3.4",
     8000,
     0},
    {"RemoteBootTimeMissing",
     kRemote,
     "Efficient Networks 5861",
     {{"time", "Boot Time:", "Started:"}},
     EOutcome::PollFails,
     Lines{"secret"} + kRemotePoll},
    {"RemoteBootTimeIncomplete",
     kRemote,
     "Efficient Networks 5861",
     {{"time", "Boot Time: 03/14/2025 10:00:00", "Boot Time: 03/14/2025 10:00"}},
     EOutcome::PollFails,
     Lines{"secret"} + kRemotePoll},

    // The get-command routers.
    {"GetCapitalLogin",
     kGet,
     "NetGear DM602",
     {{"", "DM602 login: ", "DM602 Login: "}},
     EOutcome::LoginFails,
     {}},
    {"GetCapitalPassword",
     kGet,
     "SAR110",
     {{"admin", "password: ", "Password: "}},
     EOutcome::LoginFails,
     {"admin"}},
    {"GetShellPromptNeverComes",
     kGet,
     "SAR130",
     {{"secret", "$ ", ""}},
     EOutcome::LoginFails,
     {"admin", "secret"}},
    {"GetDownstreamSumOfTwoFigures",
     kGet,
     "NetGear DM602",
     {{"get dsl params", "AS0(kbps): 0 8000", "AS0(kbps): 0 512"}},
     EOutcome::Online,
     kGetLogin + kGetPoll,
     nullptr,
     512},
    {"GetDownstreamSingleFigure",
     kGet,
     "NetGear DM602",
     {{"get dsl params", "AS0(kbps): 0 8000", "AS0(kbps): 8000"}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system", "get dsl params"}},
    {"GetPaddedUptimeLabel",
     kGet,
     "NetGear DM602",
     {{"get system", "UpTime(HH:MM:SS):", "UpTime(HH:MM:SS)     :"}},
     EOutcome::Online,
     kGetLogin + kGetPoll,
     nullptr,
     kUnchecked,
     93784},
    {"GetUptimeMissing",
     kGet,
     "NetGear DM602",
     {{"get system", "UpTime(HH:MM:SS):", "UpTime:"}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system"}},
    {"GetSystemTimeMissing",
     kGet,
     "NetGear DM602",
     {{"get system", "System Time :", "Time :"}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system", "get dsl params", "get atm vc stats"}},
    {"GetTransmittedCounterAtLineEnd",
     kGet,
     "NetGear DM602",
     {{"get atm vc stats", "123456 bytes", "123456"}},
     EOutcome::PollFails,
     kGetLogin + kGetPoll},
    {"GetResetDayWithLeadingBlank",
     kGet,
     "NetGear DM602",
     {{"get atm vc stats", "Fri Mar 14 12:00:00 2025", "Tue Mar  4 12:00:00 2025"}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system", "get dsl params", "get atm vc stats"}},
    {"GetResetMonthInCapitals",
     kGet,
     "NetGear DM602",
     {{"get atm vc stats", "Fri Mar 14", "Fri MAR 14"}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system", "get dsl params", "get atm vc stats"}},
    {"GetInterfaceDown",
     kGet,
     "NetGear DM602",
     {{"get interface stats ifname ppp-0", ": Up", ": Down"}},
     EOutcome::Offline,
     kGetLogin + Lines{"get system", "get dsl params", "get atm vc stats",
                       "get interface stats ifname ppp-0"}},
    {"GetLastChangeMissing",
     kGet,
     "NetGear DM602",
     {{"get interface stats ifname ppp-0", "Time since Last Change(sec): ", "Changed: "}},
     EOutcome::PollFails,
     kGetLogin + Lines{"get system", "get dsl params", "get atm vc stats",
                       "get interface stats ifname ppp-0"}},
    {"GetIpErrorOnly",
     kGet,
     "NetGear DM602",
     {{"get ppp ipinfo", "Self Ip Address : 81.2.3.4", "Error: no session"}},
     EOutcome::Online,
     kGetLogin + kGetPoll,
     "",
     kUnchecked,
     kUnchecked,
     540},
    {"GetIpMissingWithoutError",
     kGet,
     "NetGear DM602",
     {{"get ppp ipinfo", "Self Ip Address", "Own Ip Address"}},
     EOutcome::PollFails,
     kGetLogin + kGetPoll},
    {"GetNoAddress",
     kGet,
     "NetGear DM602",
     {{"get ppp ipinfo", "81.2.3.4 Peer", "0.0.0.0 Peer"}},
     EOutcome::Online,
     kGetLogin + kGetPoll,
     ""},
    // The label ends at a blank; an address at the end of its line must not take the next line.
    {"GetAddressAtLineEnd",
     kGet,
     "NetGear DM602",
     {{"get ppp ipinfo", "81.2.3.4 Peer", "81.2.3.4\nPeer"}},
     EOutcome::Online,
     kGetLogin + kGetPoll,
     "81.2.3.4"},
};

// Gives the table's texts the line ends that CAnswerFile::Load puts between answer lines: "=
// 800\n" becomes "= 800\r\n". Without this, an edit that spans a line end would find nothing. A
// text that already held \r\n would end up with two carriage returns.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Changes every occurrence in place. `from` must not be empty: an empty text is found at any
// position, and the loop would not end.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, because `to` may contain `from`. The edit from
    // "telnet service" to "telnet service\nEnter Password: " would otherwise find its own result
    // again and again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Holds nothing, since each case builds its router, driver and record inside the test body.
class EdgeCase : public testing::TestWithParam<SEdgeCase>
{
};

TEST_P(EdgeCase, StopsWhereTheAnswerSays)
{
    const SEdgeCase& edge = GetParam();
    // A fresh copy for this case, so its edits do not reach other cases that use the same fixture.
    CAnswerFile::Answers answers = CAnswerFile::Load(edge.fixture);
    for (const SEdit& edit : edge.edits) {
        // Guards against a row that has lost touch with its fixture: an edit that matches nothing
        // would leave the good session in place and test something other than the name says.
        bool applied = false;
        for (auto& [line, answer] : answers) {
            const std::string before = answer;
            if (line == edit.line)
                Replace(answer, WithCrLf(edit.from), WithCrLf(edit.to));
            // Collected over all answers, because the edit may hit any one of those that share a
            // line.
            applied = applied || answer != before;
        }
        ASSERT_TRUE(applied) << "the edit changes nothing: " << edit.from;
    }
    CScriptedSocket router;
    // Does the same as CAnswerFile::Script, which reads the file itself and so cannot pass on the
    // edits. The order is kept, as a line named twice is answered in file order.
    for (const auto& [line, answer] : answers) {
        if (line.empty())
            router.Greet(answer);
        else
            router.Answer(line, answer);
    }
    CRouterModels models;
    CRouterDriver* driver = models.CreateDriver(edge.model);
    driver->Attach(&router);
    CRouterInfo info = RecordWithReadings();
    CCountingListener listener;
    info.SetListener(&listener);
    // Copied after the listener is set, because ExpectSameRecord compares the listener too.
    const CRouterInfo before = info;

    // Has to succeed in every case, also where the greeting was edited: a prompt the driver does
    // not know is the login's business, not the banner's.
    ASSERT_TRUE(driver->ReadBanner());
    const bool loggedIn = driver->Login("admin", "secret");
    // Each stage runs only if the one before it succeeded, as a caller would do it. Calling on
    // regardless could send further lines and upset the comparison below.
    const bool inCommandMode = loggedIn && driver->EnterCommandMode();
    const bool polled = inCommandMode && driver->ReadRouterInfo(info);

    // Stands before the early returns, so the dialogue is checked for every outcome.
    EXPECT_EQ(edge.lines, router.lines);
    // One outcome settles three flags. For PollFails the login and command mode must have
    // succeeded and the poll must not; for Offline all three must be true.
    EXPECT_EQ(edge.outcome != EOutcome::LoginFails, loggedIn);
    if (edge.outcome == EOutcome::LoginFails)
        return;
    EXPECT_EQ(edge.outcome != EOutcome::CommandModeFails, inCommandMode);
    if (edge.outcome == EOutcome::CommandModeFails)
        return;
    EXPECT_EQ(edge.outcome != EOutcome::PollFails, polled);
    if (edge.outcome == EOutcome::PollFails) {
        // A poll that breaks off late has already read good figures, and none of them may show:
        // the record is unchanged and the listener was not told.
        ExpectSameRecord(before, info);
        EXPECT_EQ(0, listener.updated);
        return;
    }
    // One poll gives one notice, whether it found the router online or offline.
    EXPECT_EQ(1, listener.updated);
    EXPECT_EQ(edge.outcome == EOutcome::Online, info.connected);
    if (edge.ipAddress != nullptr) {
        EXPECT_EQ(edge.ipAddress, info.ipAddress);
    }
    if (edge.downKbps != kUnchecked) {
        EXPECT_EQ(edge.downKbps * 1024, info.downRate);
    }
    if (edge.uptime != kUnchecked) {
        EXPECT_EQ(edge.uptime, info.uptime);
    }
    if (edge.connectionSeconds != kUnchecked) {
        EXPECT_EQ(edge.connectionSeconds, info.connectionDuration);
    }
}

// Without this the cases would be numbered, and adding a row in the middle would rename those
// after it.
std::string CaseName(const testing::TestParamInfo<SEdgeCase>& info)
{
    return info.param.name;
}

// A single case can be run by its full name, such as
// Answers/EdgeCase.StopsWhereTheAnswerSays/MenuNoKnownPrompt.
INSTANTIATE_TEST_SUITE_P(Answers, EdgeCase, testing::ValuesIn(kCases), CaseName);

} // namespace
