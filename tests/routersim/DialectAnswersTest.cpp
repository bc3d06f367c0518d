/*
 * Runs the router simulator as a process, talks to it over Telnet and compares its answers with
 * fixed text, one console dialect at a time. The parameterised test logs in and plays a table of
 * commands over a single connection, so a command that changes the console's mode affects those
 * after it. For each answer it checks the echo, the expected lines, the line ends and that the
 * prompt comes once, at the end. Two plain tests cover unknown commands and commands that need the
 * enabled console.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// One command and lines its answer must hold byte for byte (CR LF line ends included). The
// figures are those of the frozen test router: PPP up 3723 s, uptime 93784 s, clock
// 2026-12-22 13:15:36 UTC, rates 8128/832 kbps, counters 123456789/12345678, loads 12/3.
struct SCommand
{
    // May itself contain a CR LF, as in "console enable\r\n". With the one added on sending, that
    // makes a second Enter.
    std::string line; // sent with CR LF
    // The prompt expected after this command, not before it. "console enable" is thus listed with
    // the console prompt and "exit" with the outer one.
    std::string prompt;
    std::vector<std::string> holds;
};

struct SDialogue
{
    std::string console;
    std::vector<SCommand> commands;
};

// 3723 s is 3600 + 2 * 60 + 3, hence 1:02:03.
const std::string kConnectedTime = "PPP 1: Connected time      : 1:02:03\r\n";
const std::string kReceived = "PPP 1: Received            : 123456789 bytes\r\n";
const std::string kTransmitted = "PPP 1: Transmitted         : 12345678 bytes\r\n";
const std::string kLocalAddress = "PPP 1: IPCP: local options : IP address=203.0.113.45\r\n";
const std::string kNetworkLoad = "NP     12%\r\n";
const std::string kProcessorLoad = "PP     3%\r\n";
// 93784 s is one day (86400) and 7384 s, which is 2 hours, 3 minutes and 4 seconds. The wording
// leaves out the seconds, while "get system" shows the same time as 26:03:04.
const std::string kUptimeWords = " 13:15:36 up 1 day, 2 hours, 3 minutes\r\n";
const std::string kDownstream = "Downstream Bit Rate : 8128 Kbps\r\n";
const std::string kUpstream = "Upstream   Bit Rate : 832 Kbps\r\n";
// Copies the strings above. Objects in one source file are initialised in the order of their
// definition, so these lists must stay below the strings and above kDialogues.
const std::vector<std::string> kPpp = {kConnectedTime, kReceived, kTransmitted, kLocalAddress};
const std::vector<std::string> kChips = {kNetworkLoad, kProcessorLoad};

// The commands of a dialogue run in the order given, so those that need the enabled console stand
// between "console enable" and "exit". Times that look unrelated come from the same figures. The
// boot time 12/21 11:12:32 is the clock, 12/22 13:15:36, less the uptime of 1 day 2:03:04. The
// last reset at 12:13:33 is the clock less the connected time of 1:02:03. Changing one figure of
// the test router means changing every line derived from it.
const SDialogue kDialogues[] = {
    {"MenuUserName",
     {{"home", "AAM6000BI> ", {}},
      {"bsp status",
       "AAM6000BI> ",
       {"MODEM CONNECT.\r\n", "  Download: 8128 Kbps   Upload: 832 Kbps\r\n"}},
      {"ppp 1 info all", "AAM6000BI> ", kPpp},
      {"chips cpu", "AAM6000BI> ", kChips},
      {"uptime", "AAM6000BI> ", {kUptimeWords}}}},
    {"HomeShell",
     {{"home", "SAR703> ", {}},
      {"adsl show rate", "SAR703> ", {kDownstream, kUpstream}},
      {"ppp 1 info all", "SAR703> ", kPpp},
      {"chips cpu", "SAR703> ", kChips},
      {"system", "SAR703> ", {"The system is up 1 day, 2 hours, 3 minutes\r\n"}}}},
    {"ConsoleEnable",
     {{"adsl show rate", "SAR705> ", {kDownstream, kUpstream}},
      {"console enable\r\n", "SAR705(console)> ", {}},
      {"ppp 1 info all", "SAR705(console)> ", kPpp},
      {"chips cpu", "SAR705(console)> ", kChips},
      {"uptime", "SAR705(console)> ", {kUptimeWords}},
      {"exit", "SAR705> ", {}}}},
    {"PortAtm",
     {{"port atm show",
       "SAR715-PV> ",
       {"\nRxBitRate                                          = 8128\r\n",
        "\nTxBitRate                                          = 832\r\n"}},
      {"console enable\r\n", "SAR715-PV(console)> ", {}},
      {"ppp 1 info all", "SAR715-PV(console)> ", kPpp},
      {"chips cpu", "SAR715-PV(console)> ", kChips},
      {"uptime", "SAR715-PV(console)> ", {kUptimeWords}},
      {"exit", "SAR715-PV> ", {}}}},
    {"RemoteStatsLogin",
     {{"ifs", "EN5861# ", {"ATM-VC/2    8128  kbps", "to internet\r\n            832   kbps"}},
      {"remote stats",
       "EN5861# ",
       {"currently connected\r\n", "On port ATM-VC/2..................... 1:02:03 ",
        "Total connect time................... 1:02:03\r\n",
        "Total bytes in....................... 123456789\r\n",
        "Total bytes out...................... 12345678\r\n"}},
      {"ipifs", "EN5861# ", {"MLPPORT    up     203.0.113.45 (peer 203.0.113.1)\r\n"}},
      {"time",
       "EN5861# ",
       {"Boot Time: 12/21/2026 11:12:32\r\n", "Current time: 12/22/2026 13:15:36\r\n"}}}},
    {"RemoteStatsUsername", {{"time", "EN5861-> ", {"Current time: 12/22/2026 13:15:36\r\n"}}}},
    {"GetCommand",
     {{"get system",
       "DM602 $ ",
       {"UpTime(HH:MM:SS): 26:03:04\r\n", "System Time : Tue Dec 22 13:15:36 2026\r\n"}},
      {"get dsl params",
       "DM602 $ ",
       {"AS0(kbps):        0           8128\r\n", "LS0(kbps):        0            832\r\n"}},
      {"get atm vc stats",
       "DM602 $ ",
       {"Bytes Received count     : 123456789\r\n", "Bytes Transmitted count  : 12345678 ",
        "Last Reset Time(sec)     : Tue Dec 22 12:13:33 2026\r\n"}},
      {"get interface stats ifname ppp-0",
       "DM602 $ ",
       {"Operational Status         : Up\r\n", "Time since Last Change(sec): 3723\r\n"}},
      {"get ppp ipinfo", "DM602 $ ", {"Self Ip Address : 203.0.113.45 "}}}},
    {"GetCommandPadded", {{"get system", "SAR110 $ ", {"UpTime(HH:MM:SS)     : 26:03:04\r\n"}}}},
};

// Carries nothing but the parameter type. The plain tests below use the same suite name without
// this fixture, which GoogleTest accepts because the parameterised suite is registered with the
// prefix "Dialects/".
class DialectAnswers : public testing::TestWithParam<SDialogue>
{
};

} // namespace

TEST_P(DialectAnswers, EchoTheCommandHoldTheLabelsAndEndWithThePrompt)
{
    const SDialogue& dialogue = GetParam();
    const SConsole& console = ConsoleNamed(dialogue.console);
    CSimulatorProcess sim(RouterArguments(console), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    std::string failure;
    ASSERT_TRUE(ReachPrompt(client, console, failure)) << failure;
    for (const SCommand& command : dialogue.commands) {
        SCOPED_TRACE(command.line);
        const std::string answer = client.Exchange(command.line, command.prompt);
        // Cuts the line at its first CR, so "console enable\r\n" is expected back as "console
        // enable" and one line end. Without a CR, find gives npos and substr keeps the whole line.
        const std::string echo = command.line.substr(0, command.line.find('\r')) + "\r\n";
        EXPECT_EQ(answer.substr(0, echo.size()), echo) << answer;
        // Guards the subtraction below: for an answer shorter than the prompt the unsigned
        // difference would wrap to a huge position, and substr would throw.
        ASSERT_GE(answer.size(), command.prompt.size());
        EXPECT_EQ(answer.substr(answer.size() - command.prompt.size()), command.prompt) << answer;
        // The prompt comes once, last: a label search never stops early at a prompt.
        EXPECT_EQ(answer.find(command.prompt), answer.size() - command.prompt.size()) << answer;
        // The lines may stand anywhere in the answer and in any order. An empty list leaves just
        // the checks of the echo, prompt and line ends.
        for (const std::string& line : command.holds)
            EXPECT_NE(answer.find(line), std::string::npos) << "\"" << line << "\" not in\n"
                                                            << answer;
        // Every line end is CR LF.
        for (size_t at = answer.find('\n'); at != std::string::npos; at = answer.find('\n', at + 1))
            EXPECT_TRUE(at > 0 && answer[at - 1] == '\r') << answer;
    }
}

// The console name becomes part of the test name, so it has to be unique in kDialogues and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Dialects, DialectAnswers, testing::ValuesIn(kDialogues),
                         [](const auto& test) { return test.param.console; });

TEST(DialectAnswers, UnknownCommandsGetAnErrorAndThePrompt)
{
    for (const char* name :
         {"MenuUserName", "HomeShell", "ConsoleEnable", "RemoteStatsLogin", "GetCommand"}) {
        SCOPED_TRACE(name);
        const SConsole& console = ConsoleNamed(name);
        CSimulatorProcess sim(RouterArguments(console));
        ASSERT_TRUE(sim.Running());
        CTelnetTestClient client(sim.Port());
        std::string failure;
        ASSERT_TRUE(ReachPrompt(client, console, failure)) << failure;
        const std::string answer = client.Exchange("frobnicate now", console.prompt);
        // The first and last occurrence differ only if the text comes at least twice: once as the
        // echo and once more in the error. If it were missing altogether, both would be npos and
        // the check would fail too.
        EXPECT_NE(answer.find("frobnicate now"), answer.rfind("frobnicate now")) << answer;
        EXPECT_EQ(answer.substr(answer.size() - console.prompt.size()), console.prompt);
    }
}

TEST(DialectAnswers, ConsoleCommandsWorkOnlyInsideTheEnabledConsole)
{
    const SConsole& console = ConsoleNamed("ConsoleEnable");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    std::string failure;
    ASSERT_TRUE(ReachPrompt(client, console, failure)) << failure;
    // The search is case-sensitive, so the echoed "ppp 1 info all" does not count as a match for
    // the "PPP 1:" that starts the real answer's lines.
    EXPECT_EQ(client.Exchange("ppp 1 info all", "SAR705> ").find("PPP 1:"), std::string::npos);
    // "console enable" alone prints no prompt until an Enter activates the console.
    client.Send("console enable\r\n");
    // Absence cannot be waited for, so the test listens for a fixed time. Searching for "> " then
    // covers the outer prompt as well as the console's.
    client.ReadFor(150);
    EXPECT_EQ(client.Take().find("> "), std::string::npos);
    // An empty command sends just the Enter that was still needed.
    EXPECT_NE(client.Exchange("", "SAR705(console)> ").find("SAR705(console)> "),
              std::string::npos);
    EXPECT_NE(client.Exchange("ppp 1 info all", "SAR705(console)> ").find(kConnectedTime),
              std::string::npos);
}
