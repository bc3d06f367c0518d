/*
 * Plays a router console that takes a password and then runs commands from a table built in the
 * constructor. Greeting() prints the banner and the password prompt, and Handle() sends each input
 * to the password check or, once loggedIn is set, to RunCommand(). Mode() follows the same flag,
 * so echo starts with the first command line. The report commands call Readings() when they run,
 * not when the table is built.
 */
#include "tools/routersim/HomeShellDialect.h"

#include "tools/routersim/ConsoleReports.h"
#include "tools/routersim/SimText.h"

namespace {

const std::string kPasswordPrompt = "password: ";
const std::string kLineDown = "ADSL is NOT connected";
const std::string kDownstreamRate = "Downstream Bit Rate :";
const std::string kUpstreamRate = "Upstream   Bit Rate :";
const std::string kKbps = "Kbps";
const std::string kSystemUp = "system is up";
const std::string kUnknownCommand = "%s: command not found\n";
// Both labels are 21 characters long, so after the blank the two rates start in the same column.
// The asserts hold copies of the literals, so change a label and its copy together.
static_assert(sizeof("Downstream Bit Rate :") - 1 == 21);
static_assert(sizeof("Upstream   Bit Rate :") - 1 == 21);

} // namespace

CHomeShellDialect::CHomeShellDialect(const SConsoleSetup& setup, CRouterState& state,
                                     CFaultSet& faults)
    : CDialectBase(setup, state, faults)
{
    // The handlers that capture this stay tied to this object, so a copied table would still act
    // on the original.
    commands = {
        {"home", [this] { return Print("", Prompt()); }},
        {"adsl show rate", [this] { return Print(LineRate(), Prompt()); }},
        {"ppp 1 info all",
         [this] { return Print(CConsoleReports::PppInfo(Readings()), Prompt()); }},
        {"chips cpu", [this] { return Print(CConsoleReports::ChipsCpu(Readings()), Prompt()); }},
        {"system", [this] { return Print(SystemReport(), Prompt()); }},
        {"restart", [] { return Print(CConsoleReports::Restarting(), "", SAnswer::Restart); }},
        {"help", [this] { return Print(CommandList(commands), Prompt()); }},
        {"logout", [] { return Print("Bye.\n", "", SAnswer::Close); }},
    };
}

SAnswer CHomeShellDialect::Greeting()
{
    return Print("\n" + Host() +
                     " ADSL Router\n"
                     "Copyright (c) 2002-2004 All rights reserved.\n"
                     "\n",
                 kPasswordPrompt);
}

EInputMode CHomeShellDialect::Mode() const
{
    return loggedIn ? EInputMode::Line : EInputMode::Secret;
}

SAnswer CHomeShellDialect::Handle(const std::string& input)
{
    if (loggedIn)
        return RunCommand(input, commands, Prompt(), kUnknownCommand);
    // A refused password leaves loggedIn false, so the next input is again read unechoed as a
    // password.
    if (!PasswordAccepted(input))
        return LoginRefused("\nLogin incorrect\n\n", kPasswordPrompt, "password refused");
    loggedIn = true;
    return PasswordAnswer(true, "\nWelcome to the " + Host() + " configuration shell.\n", Prompt());
}

std::string CHomeShellDialect::Prompt() const
{
    return Host() + "> ";
}

std::string CHomeShellDialect::LineRate() const
{
    const SRouterReadings readings = Readings();
    // With the line down the report ends here and shows no rates.
    if (!readings.lineUp)
        return kLineDown + "\n";
    return "ADSL is connected (G.DMT)\n" + kDownstreamRate + " " +
           std::to_string(readings.downRate) + " " + kKbps + "\n" + kUpstreamRate + " " +
           std::to_string(readings.upRate) + " " + kKbps + "\n";
}

std::string CHomeShellDialect::SystemReport() const
{
    const SRouterReadings readings = Readings();
    return "  Host name ........ " + Host() +
           "\n"
           "  Firmware ......... 2.4.7\n"
           "  The " +
           kSystemUp + " " + CSimText::WordDuration(readings.uptimeSeconds) + "\n";
}
