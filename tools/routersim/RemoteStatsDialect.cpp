/*
 * Plays a router console that logs in by one of two forms and then answers report commands. The
 * login form, read from Setup(), settles the first step, the first prompt and the shell prompt,
 * while step records how far the session has come. Greeting() sets the starting step, so it has to
 * run before the first input; Handle() then passes each input to the name step, the password step
 * or RunCommand(). A refused password leads back to the form's first prompt. Each report takes one
 * set of readings and formats it as text.
 */
#include "tools/routersim/RemoteStatsDialect.h"

#include "tools/routersim/ConsoleReports.h"
#include "tools/routersim/SimText.h"

namespace {

const std::string kLoginPrompt = "Login: ";
const std::string kUserNamePrompt = "Username: ";
const std::string kPasswordPrompt = "Password: ";
const std::string kHashPrompt = "# ";
const std::string kArrowPrompt = "-> ";
const std::string kAtmPort = "ATM-VC/2";
const std::string kToInternet = "to internet";
const std::string kKbps = "kbps";
const std::string kCurrentlyConnected = "currently connected";
const std::string kNotConnected = "not connected";
const std::string kConnectionState = "Connection state.....................";
const std::string kPortTime = "On port ATM-VC/2.....................";
const std::string kTotalTime = "Total connect time...................";
const std::string kBytesIn = "Total bytes in.......................";
const std::string kBytesOut = "Total bytes out......................";
const std::string kMlpPort = "MLPPORT";
const std::string kBootTime = "Boot Time:";
const std::string kCurrentTime = "Current time:";
const std::string kUnknownCommand = "Unknown command: %s\n";
// With 37 characters and one blank, the values of these rows start at character 39. The asserts
// check copies of the literals, so edit a label and its copy together.
static_assert(sizeof("On port ATM-VC/2.....................") - 1 == 37); // a blank follows
static_assert(sizeof("Total connect time...................") - 1 == 37);
static_assert(sizeof("Total bytes in.......................") - 1 == 37);
static_assert(sizeof("Total bytes out......................") - 1 == 37);

} // namespace

CRemoteStatsDialect::CRemoteStatsDialect(const SConsoleSetup& setup, CRouterState& state,
                                         CFaultSet& faults)
    : CDialectBase(setup, state, faults)
{
    commands = {
        {"ifs", [this] { return Print(Interfaces(), Prompt()); }},
        {"remote stats", [this] { return Print(RemoteStats(), Prompt()); }},
        {"ipifs", [this] { return Print(IpInterfaces(), Prompt()); }},
        {"time", [this] { return Print(Time(), Prompt()); }},
        {"reboot", [] { return Print(CConsoleReports::Restarting(), "", SAnswer::Restart); }},
        {"help", [this] { return Print(CommandList(commands), Prompt()); }},
        {"bye", [] { return Print("Goodbye.\n", "", SAnswer::Close); }},
    };
}

SAnswer CRemoteStatsDialect::Greeting()
{
    step = Setup().form == ELoginForm::UserName ? EStep::UserName : EStep::Password;
    // substr(2) drops the first two characters, so host "EN5861" shows as "5861"; a host shorter
    // than two characters would throw.
    return Print("\nEfficient Networks " + Host().substr(2) +
                     " DSL Router\n"
                     "Telnet management session\n"
                     "\n",
                 FirstPrompt());
}

EInputMode CRemoteStatsDialect::Mode() const
{
    // Under the "Login: " prompt the step is Password too, so what is typed there is not echoed.
    return step == EStep::Password ? EInputMode::Secret : EInputMode::Line;
}

SAnswer CRemoteStatsDialect::Handle(const std::string& input)
{
    switch (step) {
    case EStep::UserName:
        return OnUserName(input);
    case EStep::Password:
        return OnPassword(input);
    case EStep::Commands:
        break;
    }
    return RunCommand(input, commands, Prompt(), kUnknownCommand);
}

SAnswer CRemoteStatsDialect::OnUserName(const std::string& input)
{
    // An empty name keeps the step and repeats the prompt, so a password is asked for only after
    // some name.
    if (input.empty())
        return Print("", kUserNamePrompt);
    user = input;
    step = EStep::Password;
    return UserNameAnswer(input, "", kPasswordPrompt);
}

SAnswer CRemoteStatsDialect::OnPassword(const std::string& input)
{
    const bool userForm = Setup().form == ELoginForm::UserName;
    // The name is looked at only when the password was right, and only in the form that asked for
    // one.
    if (!PasswordAccepted(input) || (userForm && !UserAccepted(user))) {
        // The step must agree with FirstPrompt(): the name form starts over at the name, the other
        // stays at the password.
        step = userForm ? EStep::UserName : EStep::Password;
        return LoginRefused("\nLogin incorrect\n\n", FirstPrompt(), "password refused");
    }
    step = EStep::Commands;
    return PasswordAnswer(true, "\n", Prompt());
}

std::string CRemoteStatsDialect::FirstPrompt() const
{
    return Setup().form == ELoginForm::UserName ? kUserNamePrompt : kLoginPrompt;
}

std::string CRemoteStatsDialect::Prompt() const
{
    return Host() + (Setup().form == ELoginForm::UserName ? kArrowPrompt : kHashPrompt);
}

std::string CRemoteStatsDialect::Interfaces() const
{
    const SRouterReadings readings = Readings();
    // The ATM circuit's entry takes two lines: the downstream rate beside its name, the
    // upstream rate below the description.
    return "Interface   Rate           Description\n"
           "ETH         10000 " +
           kKbps + "     local network\n" + kAtmPort + "    " +
           CSimText::Format("%-5d", readings.downRate) + " " + kKbps + "     PPPoA remote " +
           kToInternet + "\n" + "            " + CSimText::Format("%-5d", readings.upRate) + " " +
           kKbps + "     (upstream)\n";
}

std::string CRemoteStatsDialect::RemoteStats() const
{
    const SRouterReadings readings = Readings();
    // One connected time fills both time rows, so the session and the total show the same value.
    const std::string connectTime = CSimText::ClockDuration(readings.connectedSeconds);
    return "Remote \"internet\"\n" + kConnectionState + " " +
           (readings.linkUp ? kCurrentlyConnected : kNotConnected) + "\n" + kPortTime + " " +
           connectTime + " (this session)\n" + kTotalTime + " " + connectTime + "\n" + kBytesIn +
           " " + std::to_string(readings.bytesDown) + "\n" + kBytesOut + " " +
           std::to_string(readings.bytesUp) + "\n";
}

std::string CRemoteStatsDialect::IpInterfaces() const
{
    const SRouterReadings readings = Readings();
    // Both state texts are padded to seven characters, which keeps the address under its heading
    // whether the link is up or down.
    return "Name       State  Address\n"
           "ETH        up     192.168.254.254 (255.255.255.0)\n" +
           kMlpPort + "    " + (readings.linkUp ? "up     " : "down   ") + readings.ip + " (peer " +
           readings.peer + ")\n";
}

std::string CRemoteStatsDialect::Time() const
{
    // One call supplies both dates, so the boot time and the current time belong to the same
    // readings.
    const SRouterReadings readings = Readings();
    return kBootTime + " " + CSimText::NumericDate(readings.bootTime) + "\n" + kCurrentTime + " " +
           CSimText::NumericDate(readings.clock) + "\n";
}
