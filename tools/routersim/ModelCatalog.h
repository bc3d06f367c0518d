#pragma once

#include <string>
#include <vector>

// The six console dialects the simulated routers speak.
enum class EDialect
{
    MenuConsole,
    RemoteStats,
    GetCommand,
    HomeShell,
    ConsoleEnable,
    PortAtm,
};

// How a console asks for credentials.
enum class ELoginForm
{
    UserName,     // a user name, then a password
    PasswordOnly, // a password alone
    NoPassword,   // straight to the menu (the console password is asked later)
    LoginPrompt,  // a "Login:" prompt that takes the password alone
};

struct SModel
{
    std::string name; // as the monitor's settings name it, byte for byte
    EDialect dialect;
    std::string host;                // the name the console shows in its banner and prompt
    bool compactUptimeLabel = false; // the get-command dialect's two uptime label layouts
};

// The router models the simulator can play.
class CModelCatalog
{
public:
    static const std::vector<SModel>& All();
    // Exact, case-sensitive match on the whole name; nullptr when unknown.
    static const SModel* Find(const std::string& name);

    static ELoginForm DefaultForm(EDialect dialect);
    // The form names a dialect accepts for --login-form.
    static bool ParseForm(EDialect dialect, const std::string& name, ELoginForm& form);
    static std::string FormNames(EDialect dialect);
};
