#pragma once

#include "tests/routersim/TelnetTestClient.h"

#include <string>
#include <vector>

// The consoles of the simulated routers as the tests drive them: the login dialogue, the steps
// from a successful login to the command prompt, and that prompt.
namespace simtest {

inline const std::string kUser = "u1";
inline const std::string kPassword = "p1";
inline const std::string kWrongPassword = "p2";

struct SStep
{
    std::string expect; // awaited before `send` goes out
    std::string send;
};

struct SConsole
{
    std::string name; // for test names
    std::string model;
    std::string form;
    std::vector<SStep> login;
    std::string loggedIn;     // shows that the login was accepted
    std::vector<SStep> enter; // from there to the command prompt
    std::string prompt;
    std::string retry; // shown again after refused credentials
};

const std::vector<SConsole>& Consoles();
const SConsole& ConsoleNamed(const std::string& name);

// Arguments for a frozen router with the test credentials and a fixed clock (UTC, which this
// also sets for the child), followed by `extra`.
std::vector<std::string> RouterArguments(const SConsole& console,
                                         const std::vector<std::string>& extra = {});

// Runs `steps`, replacing the password with `password`. False with a reason when an expected
// text does not come.
bool RunSteps(CTelnetTestClient& client, const std::vector<SStep>& steps,
              const std::string& password, std::string& failure);
// Logs in with the right credentials and reaches the command prompt.
bool ReachPrompt(CTelnetTestClient& client, const SConsole& console, std::string& failure);

} // namespace simtest
