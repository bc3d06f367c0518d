/*
 * Plays a router shell that asks for a user name and a password and then answers commands from a
 * single table. Handle follows three steps; a refused login goes back to the first, and once in
 * the shell the step does not change again. Each report takes one set of readings and sets its
 * values into fixed text, some of which looks like a reading but is constant. Labels differ in
 * whether they end in a blank, so a report has to add one where the label has none.
 */
#include "tools/routersim/GetCommandDialect.h"

#include "tools/routersim/ConsoleReports.h"
#include "tools/routersim/SimText.h"

namespace {

const std::string kLoginPrompt = "login: ";
const std::string kPasswordPrompt = "password: ";
const std::string kPrompt = " $ ";
const std::string kUptimeCompact = "UpTime(HH:MM:SS):";
const std::string kUptimePadded = "UpTime(HH:MM:SS)     :";
const std::string kSystemTime = "System Time :";
const std::string kDownstreamRates = "AS0(kbps):";
const std::string kUpstreamRates = "LS0(kbps):";
const std::string kBytesReceived = "Bytes Received count     : ";
const std::string kBytesTransmitted = "Bytes Transmitted count  : ";
const std::string kLastReset = "Last Reset Time(sec)     :";
const std::string kOperationalUp = "Operational Status         : Up";
const std::string kOperationalDown = "Operational Status         : Down";
const std::string kSinceChange = "Time since Last Change(sec): ";
const std::string kSelfAddress = "Self Ip Address : ";
const std::string kPeerAddress = "Peer Ip Address : ";
const std::string kUnknownCommand = "Error: unknown command \"%s\"\n";
// The assertions measure repeated literals, not the constants above, so a label and its assertion
// have to be changed together.
static_assert(sizeof("UpTime(HH:MM:SS):") - 1 == 17);
static_assert(sizeof("UpTime(HH:MM:SS)     :") - 1 == 22);
static_assert(sizeof("Bytes Received count     : ") - 1 == 27);
static_assert(sizeof("Bytes Transmitted count  : ") - 1 == 27);
static_assert(sizeof("Last Reset Time(sec)     :") - 1 == 26);
static_assert(sizeof("Operational Status         : Up") - 1 == 31);
static_assert(sizeof("Time since Last Change(sec): ") - 1 == 29);
static_assert(sizeof("Self Ip Address : ") - 1 == 18);

} // namespace

CGetCommandDialect::CGetCommandDialect(const SConsoleSetup& setup, CRouterState& state,
                                       CFaultSet& faults)
    : CDialectBase(setup, state, faults)
{
    // RunCommand compares the whole normalised line with these names, so "get ppp" alone is
    // unknown and the interface has to be given as ppp-0. The help handler reads the table when it
    // runs, by which time it is complete, so help lists itself too.
    commands = {
        {"get system", [this] { return Print(System(), Prompt()); }},
        {"get dsl params", [this] { return Print(DslParams(), Prompt()); }},
        {"get atm vc stats", [this] { return Print(AtmStats(), Prompt()); }},
        {"get interface stats ifname ppp-0", [this] { return Print(PppInterface(), Prompt()); }},
        {"get ppp ipinfo", [this] { return Print(PppAddresses(), Prompt()); }},
        {"reboot", [] { return Print(CConsoleReports::Restarting(), "", SAnswer::Restart); }},
        {"help", [this] { return Print(CommandList(commands), Prompt()); }},
        {"exit", [] { return Print("logout\n", "", SAnswer::Close); }},
    };
}

SAnswer CGetCommandDialect::Greeting()
{
    return Print("\n" + Host() + " ADSL modem router\n\n", LoginPrompt());
}

EInputMode CGetCommandDialect::Mode() const
{
    return step == EStep::Password ? EInputMode::Secret : EInputMode::Line;
}

SAnswer CGetCommandDialect::Handle(const std::string& input)
{
    switch (step) {
    case EStep::Login:
        return OnLogin(input);
    case EStep::Password:
        return OnPassword(input);
    case EStep::Shell:
        break;
    }
    return RunCommand(input, commands, Prompt(), kUnknownCommand);
}

SAnswer CGetCommandDialect::OnLogin(const std::string& input)
{
    // An empty name asks again and does not count as a failed login.
    if (input.empty())
        return Print("", LoginPrompt());
    user = input;
    step = EStep::Password;
    return UserNameAnswer(input, "", kPasswordPrompt);
}

SAnswer CGetCommandDialect::OnPassword(const std::string& input)
{
    // The name is checked only now, together with the password, and neither the text nor the log
    // tells which of them was wrong.
    if (!PasswordAccepted(input) || !UserAccepted(user)) {
        step = EStep::Login;
        return LoginRefused("\nLogin incorrect\n", LoginPrompt(), "password refused");
    }
    step = EStep::Shell;
    return PasswordAnswer(true, "\nManagement shell. Type \"help\" for the commands.\n", Prompt());
}

std::string CGetCommandDialect::LoginPrompt() const
{
    return Host() + " " + kLoginPrompt;
}

std::string CGetCommandDialect::Prompt() const
{
    // For a host named "gw" this gives "gw $ "; the blank before the sign comes from kPrompt.
    return Host() + kPrompt;
}

std::string CGetCommandDialect::System() const
{
    const SRouterReadings readings = Readings();
    // Both labels are constants that live as long as the program, so the reference stays valid
    // without a copy.
    const std::string& uptimeLabel =
        Setup().model.compactUptimeLabel ? kUptimeCompact : kUptimePadded;
    return "Name                 : " + Host() +
           "\n"
           "Firmware Version     : V2.00.16\n" +
           uptimeLabel + " " + CSimText::HoursClock(readings.uptimeSeconds) + "\n" + kSystemTime +
           " " + CSimText::TextDate(readings.clock) + "\n";
}

std::string CGetCommandDialect::DslParams() const
{
    const SRouterReadings readings = Readings();
    // The rates come per latency path, fast and interleaved; this router uses the interleaved one.
    return "Operational Mode     : G.dmt\n"
           "                   Fast    Interleaved\n" +
           kDownstreamRates + CSimText::Format("%9d %14d", 0, readings.downRate) + "\n" +
           kUpstreamRates + CSimText::Format("%9d %14d", 0, readings.upRate) + "\n" +
           "SNR Margin(dB)     :  9.5     12.0\n";
}

std::string CGetCommandDialect::AtmStats() const
{
    const SRouterReadings readings = Readings();
    // The transmitted count is a column of its own, padded with blanks before the cell count.
    return "VC 0/38 statistics\n" + kBytesReceived + std::to_string(readings.bytesDown) + "\n" +
           kBytesTransmitted + std::to_string(readings.bytesUp) + "  (cells " +
           std::to_string(readings.bytesUp / 48) + ")\n" + kLastReset + " " +
           CSimText::TextDate(readings.linkSince) + "\n";
}

std::string CGetCommandDialect::PppInterface() const
{
    const SRouterReadings readings = Readings();
    std::string text = "Interface Name             : ppp-0\n" +
                       (readings.linkUp ? kOperationalUp : kOperationalDown) + "\n";
    // Printed whether the link is up or down, unlike the connected time in
    // CConsoleReports::PppInfo.
    text += kSinceChange + std::to_string(readings.connectedSeconds) + "\n";
    text += "In Octets                  : " + std::to_string(readings.bytesDown) + "\n";
    text += "Out Octets                 : " + std::to_string(readings.bytesUp) + "\n";
    return text;
}

std::string CGetCommandDialect::PppAddresses() const
{
    const SRouterReadings readings = Readings();
    // Both addresses share one line, parted by four blanks; the DNS line is fixed text.
    return kSelfAddress + readings.ip + "    " + kPeerAddress + readings.peer + "\n" +
           "Primary DNS     : 198.51.100.53\n";
}
