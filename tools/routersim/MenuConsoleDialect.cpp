/*
 * Plays a router console in which a login leads to a single-key menu and the menu leads to a
 * command line. The step field steers the dialogue: Greeting() picks the first step from the login
 * form, Mode() derives the input mode from the step, and Handle() passes the input to that step's
 * handler. Greeting() therefore has to run before the first Handle(). ShowMenu() and OpenConsole()
 * set the step together with the matching prompt, so the menu and the console are entered through
 * them. The console's "exit" leads back to the menu.
 */
#include "tools/routersim/MenuConsoleDialect.h"

#include "tools/routersim/ConsoleReports.h"
#include "tools/routersim/SimText.h"

namespace {

const std::string kUserNamePrompt = "Enter User Name: ";
const std::string kPasswordPrompt = "Enter Password: ";
const std::string kLoginPasswordPrompt = "Login password: ";
const std::string kMenuPrompt = "Enter Your Selection[1-9]: ";
const std::string kConsolePasswordPrompt = "Enter PASSWORD: ";
const std::string kModemConnected = "MODEM CONNECT.";
const std::string kModemDisconnected = "MODEM DISCONNECT.";
const std::string kDownload = "Download:";
const std::string kUpload = "Upload:";
const std::string kKbps = "Kbps";
const std::string kConsoleKey = "9";
const std::string kRestartKey = "8";
const std::string kUnknownCommand = "Unknown command \"%s\". Type \"help\" for a list.\n";

const std::string kMenu = "\n"
                          "          ADSL Router Main Menu\n"
                          "\n"
                          "    1. Quick Setup\n"
                          "    2. WAN Setup\n"
                          "    3. LAN Setup\n"
                          "    4. System Status\n"
                          "    5. Statistics\n"
                          "    6. Diagnostics\n"
                          "    7. Save Settings\n"
                          "    8. Restart Router\n"
                          "    9. Command Line Interface\n"
                          "\n";

} // namespace

CMenuConsoleDialect::CMenuConsoleDialect(const SConsoleSetup& setup, CRouterState& state,
                                         CFaultSet& faults)
    : CDialectBase(setup, state, faults)
{
    // The handlers that capture this stay tied to this object, so the table must not be copied
    // into another one. "exit" is the one command here that changes step.
    commands = {
        {"home", [this] { return Print("", ConsolePrompt()); }},
        {"bsp status", [this] { return Print(LineStatus(), ConsolePrompt()); }},
        {"ppp 1 info all",
         [this] { return Print(CConsoleReports::PppInfo(Readings()), ConsolePrompt()); }},
        {"chips cpu",
         [this] { return Print(CConsoleReports::ChipsCpu(Readings()), ConsolePrompt()); }},
        {"uptime", [this] { return Print(CConsoleReports::Uptime(Readings()), ConsolePrompt()); }},
        {"restart", [] { return Print(CConsoleReports::Restarting(), "", SAnswer::Restart); }},
        {"help", [this] { return Print(CommandList(commands), ConsolePrompt()); }},
        {"exit", [this] { return ShowMenu(""); }},
    };
}

SAnswer CMenuConsoleDialect::Greeting()
{
    const std::string banner = "\n"
                               "ADSL Router " +
                               Host() +
                               "\n"
                               "Firmware 3.2.1 (built Mar 11 2004)\n"
                               "\n";
    // The step chosen has to match the prompt printed, since it decides how the next input is
    // read. LoginPrompt has no branch of its own and is served like PasswordOnly.
    switch (Setup().form) {
    case ELoginForm::UserName:
        step = EStep::UserName;
        return Print(banner, kUserNamePrompt);
    case ELoginForm::NoPassword:
        return ShowMenu(banner);
    case ELoginForm::PasswordOnly:
    case ELoginForm::LoginPrompt:
        break;
    }
    step = EStep::LoginPassword;
    return Print(banner, kLoginPasswordPrompt);
}

EInputMode CMenuConsoleDialect::Mode() const
{
    // The mode follows the step at once, so after an accepted password it is already Key.
    switch (step) {
    case EStep::Menu:
        return EInputMode::Key;
    case EStep::Password:
    case EStep::LoginPassword:
    case EStep::ConsolePassword:
        return EInputMode::Secret;
    case EStep::UserName:
    case EStep::Console:
        break;
    }
    return EInputMode::Line;
}

SAnswer CMenuConsoleDialect::Handle(const std::string& input)
{
    switch (step) {
    case EStep::UserName:
        return OnUserName(input);
    case EStep::Password:
    case EStep::LoginPassword:
        return OnPassword(input);
    case EStep::Menu:
        return OnMenuKey(input);
    case EStep::ConsolePassword:
        return OnConsolePassword(input);
    case EStep::Console:
        break;
    }
    return RunCommand(input, commands, ConsolePrompt(), kUnknownCommand);
}

SAnswer CMenuConsoleDialect::OnUserName(const std::string& input)
{
    // The name is only stored here; OnPassword() judges it together with the password, so a wrong
    // name still gets a password prompt.
    user = input;
    step = EStep::Password;
    return UserNameAnswer(input, "", kPasswordPrompt);
}

SAnswer CMenuConsoleDialect::OnPassword(const std::string& input)
{
    // Taken before step changes, because it also selects the refusal. PasswordAccepted() runs
    // first and UserAccepted() only if it succeeds; both failures give the same message.
    const bool userForm = step == EStep::Password;
    const bool accepted = PasswordAccepted(input) && (!userForm || UserAccepted(user));
    if (!accepted) {
        if (userForm) {
            // The name has to be typed again too. Without a name the step stays LoginPassword and
            // the same prompt repeats.
            step = EStep::UserName;
            return LoginRefused("\nInvalid user name or password.\n\n", kUserNamePrompt,
                                "password refused");
        }
        return LoginRefused("\nInvalid password.\n\n", kLoginPasswordPrompt, "password refused");
    }
    // The log text is added afterwards because ShowMenu() also serves "exit" and the refused
    // console password.
    SAnswer answer = ShowMenu("");
    answer.log = "password accepted";
    return answer;
}

SAnswer CMenuConsoleDialect::ShowMenu(const std::string& before)
{
    step = EStep::Menu;
    return Print(before + kMenu, kMenuPrompt);
}

SAnswer CMenuConsoleDialect::OnMenuKey(const std::string& key)
{
    SAnswer answer;
    if (key == kConsoleKey) {
        // Only the user-name login has already checked the password.
        if (Setup().form == ELoginForm::UserName) {
            answer = OpenConsole();
        } else {
            // Password-only logins come this way too and type the password a second time. Nothing
            // records that it was accepted, so leaving the console and pressing 9 asks for it
            // again.
            step = EStep::ConsolePassword;
            answer = Print("\n", kConsolePasswordPrompt);
        }
    } else if (key == kRestartKey) {
        answer = Print("\n" + CConsoleReports::Restarting(), "", SAnswer::Restart);
    } else if (key.empty()) {
        answer = Print("", kMenuPrompt);
    } else if (key >= "1" && key <= "7") {
        // Comparing text is enough for one-character keys: "5" lies between "1" and "7", while "0"
        // and "x" fall through to the branch that only repeats the prompt.
        answer = Print("\nThis item is available from the web pages only.\n", kMenuPrompt);
    } else {
        answer = Print("\n", kMenuPrompt);
    }
    // Set after the branches, so that whichever answer was built carries the key.
    answer.command = key;
    answer.log = "menu key \"" + key + "\"";
    return answer;
}

SAnswer CMenuConsoleDialect::OnConsolePassword(const std::string& input)
{
    // The Enter that a person types after the menu key arrives here as an empty line.
    if (input.empty())
        return Print("", kConsolePasswordPrompt);
    if (!PasswordAccepted(input)) {
        // One wrong password returns to the menu instead of asking again; another try needs key 9.
        SAnswer answer = ShowMenu("\nIncorrect password.\n");
        answer.log = "console password refused";
        return answer;
    }
    SAnswer answer = OpenConsole();
    answer.log = "console password accepted";
    return answer;
}

SAnswer CMenuConsoleDialect::OpenConsole()
{
    step = EStep::Console;
    return Print("\nCommand line interface. Type \"help\" for the commands, \"exit\" for the "
                 "menu.\n",
                 ConsolePrompt());
}

std::string CMenuConsoleDialect::ConsolePrompt() const
{
    return Host() + "> ";
}

std::string CMenuConsoleDialect::LineStatus() const
{
    // Only the state text depends on lineUp; the rates are printed either way. Rates of 2048 and
    // 256 appear as "Download: 2048 Kbps" and "Upload: 256 Kbps" on one line.
    const SRouterReadings readings = Readings();
    return "ADSL modem status\n"
           "  Line state ....... " +
           (readings.lineUp ? kModemConnected : kModemDisconnected) +
           "\n"
           "  Line mode ........ G.992.1 Annex A\n"
           "  " +
           kDownload + " " + std::to_string(readings.downRate) + " " + kKbps + "   " + kUpload +
           " " + std::to_string(readings.upRate) + " " + kKbps +
           "\n"
           "  SNR margin ....... down 9.5 dB, up 12.0 dB\n";
}
