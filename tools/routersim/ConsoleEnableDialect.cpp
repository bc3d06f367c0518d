/*
 * Plays a router console whose commands sit in two tables, one for the top prompt and one for a
 * console that has to be opened first. Handle passes each input on by the current step, which
 * moves from the user name to the password, then to the top prompt, through a waiting Enter into
 * the console, and back to the top on exit. Handlers in the tables capture the object and change
 * the step themselves, so the prompt in their answer has to fit the step they set.
 */
#include "tools/routersim/ConsoleEnableDialect.h"

#include "tools/routersim/ConsoleReports.h"

namespace {

const std::string kLoginPrompt = "Login: ";
const std::string kPasswordPrompt = "Password: ";
const std::string kLineDown = "ADSL is not connected";
const std::string kDownstreamRate = "Downstream Bit Rate :";
const std::string kUpstreamRate = "Upstream   Bit Rate :";
const std::string kKbps = "Kbps";
const std::string kUnknownCommand = "Error: unknown command \"%s\"\n";
const std::string kActivate = "Console enabled. Press ENTER to activate it.\n";
// The literal is repeated because sizeof on a std::string does not give the text length; a changed
// label has to be changed here too.
static_assert(sizeof("Downstream Bit Rate :") - 1 == 21);
static_assert(sizeof("Upstream   Bit Rate :") - 1 == 21);

} // namespace

CConsoleEnableDialect::CConsoleEnableDialect(const SConsoleSetup& setup, CRouterState& state,
                                             CFaultSet& faults)
    : CDialectBase(setup, state, faults)
{
    // Shared by both tables. It gives no prompt, since the dialogue does not go on after a reboot.
    const SCommand restart = {"system restart", [] {
                                  return Print(CConsoleReports::Restarting(), "", SAnswer::Restart);
                              }};
    topCommands = {
        {"adsl show rate", [this] { return Print(LineRate(), TopPrompt()); }},
        {"console enable",
         [this] {
             // RunCommand was handed the top prompt, but the answer returned here replaces it, so
             // no prompt appears until the Enter arrives.
             step = EStep::Activate;
             return Print(kActivate, "");
         }},
        restart,
        {"help", [this] { return Print(CommandList(topCommands), TopPrompt()); }},
        {"logout", [] { return Print("Bye.\n", "", SAnswer::Close); }},
    };
    consoleCommands = {
        {"ppp 1 info all",
         [this] { return Print(CConsoleReports::PppInfo(Readings()), ConsolePrompt()); }},
        {"chips cpu",
         [this] { return Print(CConsoleReports::ChipsCpu(Readings()), ConsolePrompt()); }},
        {"uptime", [this] { return Print(CConsoleReports::Uptime(Readings()), ConsolePrompt()); }},
        restart,
        {"help", [this] { return Print(CommandList(consoleCommands), ConsolePrompt()); }},
        {"exit",
         [this] {
             step = EStep::Top;
             return Print("Console disabled.\n", TopPrompt());
         }},
    };
}

void CConsoleEnableDialect::AddTopCommand(SCommand command)
{
    // RunCommand takes the first match, so a command added here wins over an earlier one of the
    // same name and heads the help list. Insertion moves the entries, so call this only while no
    // command from the table is running.
    topCommands.insert(topCommands.begin(), std::move(command));
}

SAnswer CConsoleEnableDialect::Greeting()
{
    return Print("\n" + Host() +
                     " ADSL Router\n"
                     "\n",
                 kLoginPrompt);
}

EInputMode CConsoleEnableDialect::Mode() const
{
    return step == EStep::Password ? EInputMode::Secret : EInputMode::Line;
}

SAnswer CConsoleEnableDialect::Handle(const std::string& input)
{
    switch (step) {
    case EStep::Login:
        return OnLogin(input);
    case EStep::Password:
        return OnPassword(input);
    case EStep::Activate: {
        // Whatever is typed, the Enter activates the console.
        step = EStep::Console;
        SAnswer answer = Print("", ConsolePrompt());
        answer.log = "console activated";
        return answer;
    }
    case EStep::Console:
        return RunCommand(input, consoleCommands, ConsolePrompt(), kUnknownCommand);
    case EStep::Top:
        break;
    }
    return RunCommand(input, topCommands, TopPrompt(), kUnknownCommand);
}

SAnswer CConsoleEnableDialect::OnLogin(const std::string& input)
{
    if (input.empty())
        return Print("", kLoginPrompt);
    // The name is kept unchecked: a wrong one still gets the password prompt and is refused only
    // in OnPassword.
    user = input;
    step = EStep::Password;
    return UserNameAnswer(input, "", kPasswordPrompt);
}

SAnswer CConsoleEnableDialect::OnPassword(const std::string& input)
{
    if (!PasswordAccepted(input) || !UserAccepted(user)) {
        step = EStep::Login;
        return LoginRefused("\nLogin incorrect\n\n", kLoginPrompt, "password refused");
    }
    step = EStep::Top;
    return PasswordAnswer(true, "\n", TopPrompt());
}

std::string CConsoleEnableDialect::TopPrompt() const
{
    return Host() + "> ";
}

std::string CConsoleEnableDialect::ConsolePrompt() const
{
    return Host() + "(console)> ";
}

std::string CConsoleEnableDialect::LineRate() const
{
    const SRouterReadings readings = Readings();
    if (!readings.lineUp)
        return kLineDown + "\n";
    // A downRate of 8000 gives the line "Downstream Bit Rate : 8000 Kbps".
    return "ADSL line rate (G.992.1)\n" + kDownstreamRate + " " +
           std::to_string(readings.downRate) + " " + kKbps + "\n" + kUpstreamRate + " " +
           std::to_string(readings.upRate) + " " + kKbps + "\n";
}
