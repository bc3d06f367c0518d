/*
 * Holds the table of console dialogues and walks a test client through them. A test picks an entry
 * by name, starts a router with the arguments built from it, and passes the same entry to
 * ReachPrompt, which runs the login steps, waits for the sign of acceptance and then runs the
 * steps to the prompt. Both step lists go through RunSteps, so they wait, clear and send in the
 * same way. A dialogue that stalls is reported as text, while an unknown name throws.
 */
#include "tests/routersim/SimConsoles.h"

#include <cstdlib>
#include <stdexcept>

namespace simtest {

namespace {

const std::string kClock = "2026-12-22 13:15:36";

} // namespace

const std::vector<SConsole>& Consoles()
{
    // Built on the first call and kept until the program ends, so the references that ConsoleNamed
    // hands out stay valid. Entries without enter steps repeat their prompt as loggedIn, which
    // ReachPrompt relies on.
    static const std::vector<SConsole> consoles = {
        {"MenuUserName",
         "ASUS AAM6000BI",
         "user-name",
         {{"Enter User Name: ", kUser + "\r\n"}, {"Enter Password: ", kPassword + "\r\n"}},
         "Enter Your Selection[1-9]: ",
         {{"", "9"}},
         "AAM6000BI> ",
         "Enter User Name: "},
        {"MenuPasswordOnly",
         "ASUS AAM6000EV",
         "password-only",
         {{"Login password: ", kPassword + "\r\n"}},
         "Enter Your Selection[1-9]: ",
         {{"", "9"}, {"Enter PASSWORD: ", kPassword + "\r\n"}},
         "AAM6000EV> ",
         "Login password: "},
        {"MenuNoPassword",
         "ASUS AAM6000VI",
         "no-password",
         {},
         "Enter Your Selection[1-9]: ",
         {{"", "9"}, {"Enter PASSWORD: ", kPassword + "\r\n"}},
         "AAM6000VI> ",
         "Enter Your Selection[1-9]: "},
        {"HomeShell",
         "SAR703",
         "",
         {{"password: ", kPassword + "\r\n"}},
         "SAR703> ",
         {},
         "SAR703> ",
         "password: "},
        {"ConsoleEnable",
         "SAR705",
         "",
         {{"Login: ", kUser + "\r\n"}, {"Password: ", kPassword + "\r\n"}},
         "SAR705> ",
         {},
         "SAR705> ",
         "Login: "},
        {"PortAtm",
         "SAR715-PV",
         "",
         {{"Login: ", kUser + "\r\n"}, {"Password: ", kPassword + "\r\n"}},
         "SAR715-PV> ",
         {},
         "SAR715-PV> ",
         "Login: "},
        {"RemoteStatsLogin",
         "Efficient Networks 5861",
         "login",
         {{"Login: ", kPassword + "\r\n"}},
         "EN5861# ",
         {},
         "EN5861# ",
         "Login: "},
        {"RemoteStatsUsername",
         "Efficient Networks 5861",
         "username",
         {{"Username: ", kUser + "\r\n"}, {"Password: ", kPassword + "\r\n"}},
         "EN5861-> ",
         {},
         "EN5861-> ",
         "Username: "},
        {"GetCommand",
         "NetGear DM602",
         "",
         {{"DM602 login: ", kUser + "\r\n"}, {"password: ", kPassword + "\r\n"}},
         "DM602 $ ",
         {},
         "DM602 $ ",
         "DM602 login: "},
        {"GetCommandPadded",
         "SAR110",
         "",
         {{"SAR110 login: ", kUser + "\r\n"}, {"password: ", kPassword + "\r\n"}},
         "SAR110 $ ",
         {},
         "SAR110 $ ",
         "SAR110 login: "},
    };
    return consoles;
}

const SConsole& ConsoleNamed(const std::string& name)
{
    for (const SConsole& console : Consoles())
        if (console.name == name)
            return console;
    // A mistyped name stops the test here instead of running it against some other console.
    throw std::invalid_argument("no console " + name);
}

std::vector<std::string> RouterArguments(const SConsole& console,
                                         const std::vector<std::string>& extra)
{
    // The last argument overwrites a TZ that is already set. The change applies to the whole test
    // process, so call this before starting the simulator that is to inherit it.
    setenv("TZ", "UTC", 1);
    std::vector<std::string> arguments = {"--model", console.model, "--user",  kUser, "--password",
                                          kPassword, "--frozen",    "--clock", kClock};
    if (!console.form.empty())
        arguments.insert(arguments.end(), {"--login-form", console.form});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

bool RunSteps(CTelnetTestClient& client, const std::vector<SStep>& steps,
              const std::string& password, std::string& failure)
{
    for (const SStep& step : steps) {
        // An empty expect sends at once. The menu's "9" relies on this, because ReachPrompt has
        // already waited for the selection text.
        if (!step.expect.empty() && !client.WaitFor(step.expect)) {
            failure = "no \"" + step.expect + "\" in \"" + client.Take() + "\"";
            return false;
        }
        // Drops all text received so far, so the next wait cannot be met by an earlier prompt.
        client.Take();
        std::string send = step.send;
        // Compares the whole string, so only password steps change: with "p2" as password,
        // "p1\r\n" goes out as "p2\r\n" and "u1\r\n" stays as it is.
        if (send == kPassword + "\r\n")
            send = password + "\r\n";
        client.Send(send);
    }
    return true;
}

bool ReachPrompt(CTelnetTestClient& client, const SConsole& console, std::string& failure)
{
    if (!RunSteps(client, console.login, kPassword, failure))
        return false;
    if (!client.WaitFor(console.loggedIn)) {
        failure = "login not accepted: \"" + client.Take() + "\"";
        return false;
    }
    if (!RunSteps(client, console.enter, kPassword, failure))
        return false;
    // Without enter steps the loggedIn text was the command prompt itself and has been seen by
    // now.
    if (!console.enter.empty() && !client.WaitFor(console.prompt)) {
        failure = "no command prompt: \"" + client.Take() + "\"";
        return false;
    }
    // Clears the prompt, so the caller's next wait sees only what its own command brings.
    client.Take();
    return true;
}

} // namespace simtest
